import { describe, expect, it } from 'vitest';
import type { ImageFileEntry, TreeEntry } from '$lib/records';
import { findEntryIndex, parentPath, siblingFolders, siblingParent } from './paths';

const entry = (path: string): ImageFileEntry => ({
  path,
  filename: path.slice(path.lastIndexOf('/') + 1),
  file_size: 1,
  modified: '',
  modified_unix_nanos: '1',
  content_signature: path,
  is_symlink: false,
  symlink_target_path: null,
});

describe('paths', () => {
  it.each([
    ['/photos/a.jpg', '/photos'],
    ['/a.jpg', '/'],
    ['a.jpg', ''],
    ['C:\\pics\\a.jpg', 'C:/pics'],
    ['C:/a.jpg', 'C:/'],
    ['/photos/trip/', '/photos/trip'],
  ])('the parent of %s is %s', (path, parent) => {
    expect(parentPath(path)).toBe(parent);
  });

  it.each([
    ['/photos', '/'],
    ['/', null],
    ['C:/', null],
    ['photos', null],
  ])('the sibling parent of %s is %s', (folder, parent) => {
    expect(siblingParent(folder)).toBe(parent);
  });

  const list = [entry('/p/a.jpg'), entry('/p/sub/B.jpg'), entry('/p/x/c.jpg')];
  const twins = [...list, entry('/p/y/b.jpg'), entry('/p/z/b.jpg')];
  it.each([
    ['exact path', list, '/p/sub/B.jpg', 1],
    ['trailing slash and backslashes', list, '\\p\\a.jpg\\', 0],
    ['the one entry of that name', list, '/elsewhere/c.jpg', 2],
    ['a name two entries bear: not found', twins, '/q/b.jpg', -1],
    ['a name compared exactly', list, '/q/A.JPG', -1],
    ['nothing to compare', list, '/', -1],
  ])('finds by %s', (_name, entries, path, index) => {
    expect(findEntryIndex(entries, path)).toBe(index);
  });

  it('compares names without case for drive-letter paths', () => {
    expect(findEntryIndex([entry('C:/p/Photo.JPG')], 'D:/q/photo.jpg')).toBe(0);
  });

  it('orders sibling folders naturally, ignoring case and accents, and finds the folder', () => {
    const children: TreeEntry[] = ['img10', 'Émile', 'img2', 'a.jpg', 'emile'].map((name) => ({
      entry_type: name.endsWith('.jpg') ? 'file' : 'folder',
      path: `/p/${name}`,
      name,
      has_images: false,
      file_size: 0,
    }));
    expect(siblingFolders('/p', '/p/img10/', children)).toEqual({
      parent: '/p',
      folders: ['/p/Émile', '/p/emile', '/p/img2', '/p/img10'],
      currentIndex: 3,
    });
    expect(siblingFolders('/p', '/p/gone', children)).toBeNull();
  });
});
