// Addresses of the product's web site.

/** Origin of the product site: legal documents, the skill download page and the fallback product domain. */
export const PRODUCT_ORIGIN = 'https://lumvexa.app';

/** The site's page for an interface language ("/en/" for English, "/zh-CN/" for both Chinese). */
export function siteHomeFor(locale: string): string {
  return `${PRODUCT_ORIGIN}${locale === 'en' ? '/en/' : '/zh-CN/'}`;
}

/** The maker's contact address, shown in the about dialog. */
export const CONTACT_EMAIL = 'hello@lumvexa.app';
