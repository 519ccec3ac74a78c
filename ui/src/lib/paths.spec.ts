import { describe, expect, it } from 'vitest';
import { fileName, parentFolder } from './paths';

describe('paths', () => {
  it.each([
    // path, file name, parent folder
    ['/photos/a.png', 'a.png', '/photos'],
    ['/photos/trip/', 'trip', '/photos/trip'],
    ['C:\\pics\\b.png', 'b.png', 'C:\\pics'],
    ['/a.png', 'a.png', ''],
    ['a.png', 'a.png', ''],
    ['/', '/', ''],
    ['/a/b/c.jpg', 'c.jpg', '/a/b'],
    ['C:\\x\\y.png', 'y.png', 'C:\\x'],
    ['/a/dir/', 'dir', '/a/dir'],
    ['///', '///', '//'],
    ['', '', ''],
  ])('%s', (path, name, parent) => {
    expect(fileName(path)).toBe(name);
    expect(parentFolder(path)).toBe(parent);
  });
});
