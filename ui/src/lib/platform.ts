export type Platform = 'macos' | 'windows' | 'other';

/** Classifies the platform from a user agent text. */
export function detectPlatform(userAgent: string): Platform {
  if (/\bMacintosh\b|Mac OS X/.test(userAgent)) return 'macos';
  if (/\bWindows\b/.test(userAgent)) return 'windows';
  return 'other';
}

export const platform: Platform = detectPlatform(typeof navigator === 'undefined' ? '' : navigator.userAgent);

export function defaultAutoPinShortcut(of: Platform = platform): string {
  return of === 'macos' ? 'Option+Command+A' : 'Ctrl+Alt+A';
}
