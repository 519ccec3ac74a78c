// Path texts as the page sees them: either separator, "/" or "\".

/** The last non-empty segment of the path; the whole path when there is none. */
export function fileName(path: string): string {
  const segments = path.split(/[/\\]/).filter((segment) => segment !== '');
  return segments.at(-1) ?? path;
}

/** The text before the last separator; empty when there is none or it is the first character. */
export function parentFolder(path: string): string {
  const at = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return at > 0 ? path.slice(0, at) : '';
}
