// Texts for file rows, information panels and counters.

const KB = 1024;
const MB = KB * 1024;
const GB = MB * 1024;

export function formatFileSize(bytes: number): string {
  if (bytes < KB) return `${bytes} B`;
  if (bytes < MB) return `${(bytes / KB).toFixed(1)} KB`;
  if (bytes < GB) return `${(bytes / MB).toFixed(1)} MB`;
  return `${(bytes / GB).toFixed(2)} GB`;
}

export function formatDimensions(width: number, height: number): string {
  return `${width} × ${height}`;
}

/** The word for today that begins the native side's label of a time earlier today. */
const NATIVE_TODAY = '今天 ';

/** A file time label of the native side with its word for today replaced by `today`. */
export function localTimeLabel(label: string, today: string): string {
  return label.startsWith(NATIVE_TODAY) ? `${today} ${label.slice(NATIVE_TODAY.length)}` : label;
}

/** A date in the default locale; texts that are no date (time labels such as "Unknown") stay. */
export function formatModified(text: string): string {
  if (!text) return '';
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  return date.toLocaleString(undefined, {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
  });
}

/** "3/120" for the third of 120 images; "0/0" for an empty list. */
export function positionText(index: number, count: number): string {
  return count === 0 ? '0/0' : `${index + 1}/${count}`;
}

/** The file's extension in upper case; a name without a dot gives the whole name. */
export function formatFromExtension(name: string): string {
  return name.slice(name.lastIndexOf('.') + 1).trim().toUpperCase();
}
