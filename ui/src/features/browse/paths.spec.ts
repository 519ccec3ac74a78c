import { describe, expect, it } from 'vitest';
import { folderErrorKey } from '$lib/folder-error';
import { findFileIndex, parentFolder, shortenPath } from './paths';
import { sidebarWidthFrom } from './sidebar-state.svelte';

describe('parentFolder', () => {
  it.each([
    ['x.png', null],
    ['/x.png', '/'],
    ['/photos/day 1/x.png', '/photos/day 1'],
    ['C:\\x.png', 'C:/'],
    ['C:\\photos\\x.png', 'C:/photos'],
  ])('%s → %s', (path, parent) => expect(parentFolder(path)).toBe(parent));
});

describe('findFileIndex', () => {
  const list = [
    { path: '/a/one.jpg', filename: 'one.jpg' },
    { path: 'C:/Pics/Two.jpg', filename: 'Two.jpg' },
    { path: '/a/dup.jpg', filename: 'dup.jpg' },
    { path: '/b/dup.jpg', filename: 'dup.jpg' },
  ];
  it.each([
    ['/a/one.jpg/', 0],
    ['c:\\pics\\two.jpg', 1],
    ['/elsewhere/one.jpg', 0],
    ['/elsewhere/dup.jpg', -1],
    ['/A/ONE.jpg', -1],
    ['/a/none.jpg', -1],
  ])('%s → %i', (path, index) => expect(findFileIndex(list, path)).toBe(index));
});

describe('sidebar width and folder panel texts', () => {
  it.each([
    ['500', 420],
    ['250', 300],
    ['350', 350],
    ['wide', 320],
    ['', 320],
    [null, 320],
  ])('stored %s → %i px', (stored, width) => expect(sidebarWidthFrom(stored)).toBe(width));

  it.each([
    ['permission_denied: /x', 'single.directoryAccessDenied'],
    ['Operation not permitted', 'single.directoryAccessDenied'],
    ['not_found: metadata: No such file or directory (os error 2)', 'single.folderGone'],
    ['No such file', 'single.directoryLoadFailed'],
  ])('%s → %s', (error, key) => expect(folderErrorKey(error)).toBe(key));

  it('shortens long paths to the first and the last two parts', () => {
    expect(shortenPath('/home/someone/pictures/holidays/2024/summer/beach')).toBe('/home/.../summer/beach');
    expect(shortenPath('/short/path')).toBe('/short/path');
  });
});
