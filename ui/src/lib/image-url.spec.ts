import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost } from './fake-host';
import { appendQuery, assetUrl, entryImageUrl, recordSignature, signedImageUrl, thumbnailUrl } from './image-url';

afterEach(() => {
  delete window.lumvexaHost;
});

describe('image URLs', () => {
  it.each([
    ['/photos/a.png', '', 'asset://localhost/photos/a.png'],
    ['/photos/my holiday/a b.png', '', 'asset://localhost/photos/my%20holiday/a%20b.png'],
    ['/p/#1 50%.jpg', '', 'asset://localhost/p/%231%2050%25.jpg'],
    ['/图片/猫.png', '', 'asset://localhost/%E5%9B%BE%E7%89%87/%E7%8C%AB.png'],
    ['/p/what?.png', '', 'asset://localhost/p/what%3F.png'],
    [
      '/p/a.png',
      'file-id-v2:/p/a.png::10:1700000000000000000:0:false',
      'asset://localhost/p/a.png?lumvexaSig=file-id-v2%3A%2Fp%2Fa.png%3A%3A10%3A1700000000000000000%3A0%3Afalse',
    ],
    ['/p/a b.png', 'sig with spaces&more', 'asset://localhost/p/a%20b.png?lumvexaSig=sig%20with%20spaces%26more'],
  ])('signedImageUrl(%j, %j)', (path, signature, expected) => {
    expect(signedImageUrl(path, signature)).toBe(expected);
  });

  it('appends after an existing query with "&"', () => {
    const signed = signedImageUrl('/p/a.png', 's:1');
    expect(appendQuery(signed, 'lumvexaReload', 7)).toBe('asset://localhost/p/a.png?lumvexaSig=s%3A1&lumvexaReload=7');
    expect(appendQuery(assetUrl('/p/a.png'), 'lumvexaReload', 7)).toBe('asset://localhost/p/a.png?lumvexaReload=7');
  });

  it.each([
    [null, ''],
    [{ path: '/a.png', file_size: 3, modified_unix_nanos: '9', content_signature: 'sig' }, 'sig'],
    [{ path: '/a.png', file_size: 3, modified_unix_nanos: '9', content_signature: '' }, '/a.png:3:9'],
    [{ path: '/a.png', file_size: 3 }, '/a.png:3:'],
  ])('recordSignature(%j) is %j', (record, expected) => {
    expect(recordSignature(record)).toBe(expected);
  });

  it('signs an entry with its record signature', () => {
    expect(entryImageUrl({ path: '/a b.png', file_size: 3, modified_unix_nanos: '9' })).toBe(
      'asset://localhost/a%20b.png?lumvexaSig=%2Fa%20b.png%3A3%3A9',
    );
  });

  it('takes thumbnails from the cache file or a data URL', async () => {
    const host = installFakeHost({
      get_thumbnail_path: () => '/cache/thumbs/ab cd.jpg',
      get_thumbnail_data_url: () => 'data:image/jpeg;base64,AAAA',
    });
    await expect(thumbnailUrl('/p/a.png', true)).resolves.toBe('asset://localhost/cache/thumbs/ab%20cd.jpg');
    await expect(thumbnailUrl('/p/a.png', false)).resolves.toBe('data:image/jpeg;base64,AAAA');
    expect(host.calls).toEqual([
      ['get_thumbnail_path', { path: '/p/a.png', size: 144 }],
      ['get_thumbnail_data_url', { path: '/p/a.png', size: 144 }],
    ]);
  });
});
