import { describe, expect, it } from 'vitest';
import { formatDimensions, formatFileSize, formatFromExtension, formatModified, localTimeLabel, positionText } from './format';

describe('formatters', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048576, '1.0 MB'],
    [1073741824, '1.00 GB'],
  ])('formatFileSize(%d) is %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });

  it.each([
    ['photo.final.JPG', 'JPG'],
    ['README', 'README'],
    ['trailing.', ''],
    ['name. png ', 'PNG'],
  ])('formatFromExtension(%j) is %j', (name, text) => {
    expect(formatFromExtension(name)).toBe(text);
  });

  it.each([
    ['今天 21:15', 'Today 21:15'],
    ['今天 00:00', 'Today 00:00'],
    ['2026-03-04 05:06:07', '2026-03-04 05:06:07'],
    ['Unknown', 'Unknown'],
    ['', ''],
    ['今天', '今天'],
  ])('localTimeLabel(%j) is %j', (label, text) => {
    expect(localTimeLabel(label, 'Today')).toBe(text);
  });

  it('keeps texts that are no date and formats those that are', () => {
    expect(formatModified('')).toBe('');
    expect(formatModified('Unknown')).toBe('Unknown');
    expect(formatModified('今天 12:30')).toBe('今天 12:30');
    expect(formatModified('2026-03-04T05:06:00')).toMatch(/2026/);
    expect(formatDimensions(640, 480)).toBe('640 × 480');
  });

  it('counts from one and says 0/0 for an empty list', () => {
    expect([positionText(2, 120), positionText(0, 0)]).toEqual(['3/120', '0/0']);
  });
});
