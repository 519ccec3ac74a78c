import { describe, expect, it } from 'vitest';
import { parseReleaseNotes } from './release-notes';

describe('parseReleaseNotes', () => {
  it.each([
    [
      '# Title\r\n- one\n* two\n\nplain line\nsecond line',
      [
        { kind: 'heading', parts: [{ text: 'Title' }] },
        { kind: 'list', items: [[{ text: 'one' }], [{ text: 'two' }]] },
        { kind: 'paragraph', parts: [{ text: 'plain line second line' }] },
      ],
    ],
    ['#### four\n   - indented item', [
      { kind: 'paragraph', parts: [{ text: '#### four' }] },
      { kind: 'list', items: [[{ text: 'indented item' }]] },
    ]],
    ['###   Spaced\n#NoSpace', [
      { kind: 'heading', parts: [{ text: 'Spaced' }] },
      { kind: 'paragraph', parts: [{ text: '#NoSpace' }] },
    ]],
    ['- a\ntext\n- b', [
      { kind: 'list', items: [[{ text: 'a' }]] },
      { kind: 'paragraph', parts: [{ text: 'text' }] },
      { kind: 'list', items: [[{ text: 'b' }]] },
    ]],
  ])('reads %j', (notes, blocks) => {
    expect(parseReleaseNotes(notes)).toEqual(blocks);
  });

  it.each(['', '  \n\n', null])('gives nothing for %j', (notes) => {
    expect(parseReleaseNotes(notes)).toBeNull();
  });

  it.each([
    ['See [notes](https://lumvexa.app/r) now.', [{ text: 'See ' }, { text: 'notes', href: 'https://lumvexa.app/r' }, { text: ' now.' }]],
    ['[a](http://x.test/1)[b](https://y.test/2)', [{ text: 'a', href: 'http://x.test/1' }, { text: 'b', href: 'https://y.test/2' }]],
    ['[js](javascript:alert(1))', [{ text: '[js](javascript:alert(1))' }]],
    ['[ftp](ftp://x.test)', [{ text: '[ftp](ftp://x.test)' }]],
    ['[](https://x.test)', [{ text: '[](https://x.test)' }]],
    ['[sp](https://x.test/a b)', [{ text: '[sp](https://x.test/a b)' }]],
    ['<b>bold</b>', [{ text: '<b>bold</b>' }]],
  ])('links in %j', (line, parts) => {
    expect(parseReleaseNotes(line)).toEqual([{ kind: 'paragraph', parts }]);
  });
});
