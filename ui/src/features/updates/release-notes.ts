// Release notes as blocks of text and links: a small Markdown subset, never HTML.

export type NotesPart = { text: string } | { text: string; href: string };
export type NotesBlock =
  | { kind: 'heading'; parts: NotesPart[] }
  | { kind: 'list'; items: NotesPart[][] }
  | { kind: 'paragraph'; parts: NotesPart[] };

const LINK = /\[([^\]]+)\]\((https?:\/\/[^)\s]+)\)/g;

/** Splits a line into plain text and "[text](http(s)://address)" links. */
export function notesParts(line: string): NotesPart[] {
  const parts: NotesPart[] = [];
  let last = 0;
  for (const match of line.matchAll(LINK)) {
    if (match.index > last) parts.push({ text: line.slice(last, match.index) });
    parts.push({ text: match[1], href: match[2] });
    last = match.index + match[0].length;
  }
  if (last < line.length) parts.push({ text: line.slice(last) });
  return parts;
}

/** The blocks of a notes text; null when it holds none. */
export function parseReleaseNotes(notes: string | null): NotesBlock[] | null {
  const blocks: NotesBlock[] = [];
  let paragraph: string[] = [];
  let list: NotesPart[][] = [];
  const endParagraph = () => {
    if (paragraph.length) blocks.push({ kind: 'paragraph', parts: notesParts(paragraph.join(' ')) });
    paragraph = [];
  };
  const endList = () => {
    if (list.length) blocks.push({ kind: 'list', items: list });
    list = [];
  };
  for (const raw of (notes ?? '').replace(/\r\n/g, '\n').split('\n')) {
    const line = raw.trim();
    const heading = /^#{1,3}\s+(.+)$/.exec(line);
    const item = /^[-*]\s+(.+)$/.exec(line);
    if (!line) {
      endParagraph();
      endList();
    } else if (heading) {
      endParagraph();
      endList();
      blocks.push({ kind: 'heading', parts: notesParts(heading[1]) });
    } else if (item) {
      endParagraph();
      list.push(notesParts(item[1]));
    } else {
      endList();
      paragraph.push(line);
    }
  }
  endParagraph();
  endList();
  return blocks.length ? blocks : null;
}
