// Inline icons drawn in the current text colour, so buttons tint them.

function svg(body: string): string {
  return (
    '<svg viewBox="0 0 24 24" width="1em" height="1em" fill="none" stroke="currentColor" ' +
    'stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">' +
    body +
    '</svg>'
  );
}

const magnifier = '<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5 20 20"/>';
const folder = 'M3.5 7.5a2 2 0 0 1 2-2h4l2 2h7a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z';

export const icons = {
  zoomIn: svg(`${magnifier}<path d="M10.5 7.5v6M7.5 10.5h6"/>`),
  zoomOut: svg(`${magnifier}<path d="M7.5 10.5h6"/>`),
  fitWindow: svg('<path d="M4 9V5.5A1.5 1.5 0 0 1 5.5 4H9M15 4h3.5A1.5 1.5 0 0 1 20 5.5V9M20 15v3.5a1.5 1.5 0 0 1-1.5 1.5H15M9 20H5.5A1.5 1.5 0 0 1 4 18.5V15"/><rect x="8" y="8" width="8" height="8" rx="1"/>'),
  actualSize: svg('<rect x="3.5" y="5" width="17" height="14" rx="2"/><path d="M8 9.5 9.5 8.5v7M15 9.5l1.5-1v7M12.25 10.5v.01M12.25 13.5v.01"/>'),
  fullscreen: svg('<path d="M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5"/>'),
  exitFullscreen: svg('<path d="M9 4v5H4M15 4v5h5M9 20v-5H4M15 20v-5h5"/>'),
  center: svg('<circle cx="12" cy="12" r="7.5"/><circle cx="12" cy="12" r="1.6" fill="currentColor"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3"/>'),
  pan: svg('<path d="M12 3v18M3 12h18M12 3 9.5 5.5M12 3l2.5 2.5M12 21l-2.5-2.5M12 21l2.5-2.5M3 12l2.5-2.5M3 12l2.5 2.5M21 12l-2.5-2.5M21 12l-2.5 2.5"/>'),
  rotateClockwise: svg('<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4v4h-4"/>'),
  flipHorizontal: svg('<path d="M12 3v18"/><path d="M8.5 7 3.5 17h5zM15.5 7l5 10h-5z"/>'),
  flipVertical: svg('<path d="M3 12h18"/><path d="M7 8.5 17 3.5v5zM7 15.5l10 5v-5z"/>'),
  save: svg('<path d="M5 4h11l3 3v12a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1z"/><path d="M8 4v5h7V4M8 20v-6h8v6"/>'),
  playbackManual: svg('<path d="M8 13V6.5a1.5 1.5 0 0 1 3 0V12M11 11.5v-1a1.5 1.5 0 0 1 3 0v1.5M14 12v-.5a1.5 1.5 0 0 1 3 0V15a6 6 0 0 1-6 6h-.5a5 5 0 0 1-4-2L4 15.5a1.5 1.5 0 0 1 2.3-2L8 15"/>'),
  playbackAuto: svg('<circle cx="12" cy="12" r="8.5"/><path d="M10 8.5v7l5.5-3.5z"/>'),
  playbackLoop: svg('<path d="M4 11V9.5A3.5 3.5 0 0 1 7.5 6H19l-3-3M20 13v1.5a3.5 3.5 0 0 1-3.5 3.5H5l3 3"/>'),
  playbackPlay: svg('<path d="M7.5 5v14l11-7z" fill="currentColor"/>'),
  playbackPause: svg('<path d="M8 5v14M16 5v14" stroke-width="3"/>'),
  prev: svg('<path d="m14.5 6-6 6 6 6"/>'),
  next: svg('<path d="m9.5 6 6 6-6 6"/>'),
  prevGroup: svg('<path d="m12 6-6 6 6 6M18 6l-6 6 6 6"/>'),
  nextGroup: svg('<path d="m6 6 6 6-6 6M12 6l6 6-6 6"/>'),
  sidebarCollapse: svg('<rect x="3.5" y="4.5" width="17" height="15" rx="2"/><path d="M9 4.5v15M15.5 10 13.5 12l2 2"/>'),
  sidebarExpand: svg('<rect x="3.5" y="4.5" width="17" height="15" rx="2"/><path d="M9 4.5v15M13.5 10l2 2-2 2"/>'),
  openFolder: svg(`<path d="${folder}"/><path d="M12 11v5M9.5 13.5 12 11l2.5 2.5"/>`),
  openFile: svg('<path d="M6 3.5h8l4 4V19a1.5 1.5 0 0 1-1.5 1.5h-10A1.5 1.5 0 0 1 5 19V5a1.5 1.5 0 0 1 1-1.5z"/><path d="M14 3.5V8h4M8 17l2.5-3 2 2 1.5-1.5L16 17z"/>'),
  history: svg('<path d="M4 12a8 8 0 1 0 2.4-5.7L4 8.5"/><path d="M4 4v4.5h4.5M12 8v4.5l3 2"/>'),
  folderClosed: svg(`<path d="${folder}"/>`),
  folderOpen: svg('<path d="M3.5 17V7.5a2 2 0 0 1 2-2h4l2 2h6a2 2 0 0 1 2 2V11"/><path d="M3.5 17.5 6 11.5a1.5 1.5 0 0 1 1.4-1H20a1 1 0 0 1 .9 1.4l-2.4 6a2 2 0 0 1-1.9 1.1H5.5a2 2 0 0 1-2-1.5z"/>'),
  compareScopeCurrent: svg(`<path d="${folder}"/><circle cx="12" cy="13" r="1.8" fill="currentColor"/>`),
  folderRecursive: svg('<path d="M3.5 5.5h5l1.5 1.5h5M3.5 5.5V18a1 1 0 0 0 1 1H8M3.5 12H8"/><rect x="10" y="9" width="10.5" height="6" rx="1.2"/><rect x="10" y="16" width="10.5" height="4.5" rx="1.2"/>'),
  imageFile: svg('<rect x="3.5" y="4.5" width="17" height="15" rx="2"/><circle cx="9" cy="9.5" r="1.6"/><path d="m4 17.5 5-5 4 4 2.5-2.5 4.5 4.5"/>'),
  search: svg(magnifier),
  close: svg('<path d="M6 6l12 12M18 6 6 18"/>'),
  addImage: svg('<path d="M20.5 12v5.5a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2v-11a2 2 0 0 1 2-2H12"/><path d="m4 16.5 4.5-4.5 3.5 3.5 2-2 4.5 4.5M18 3v6M15 6h6"/>'),
  replaceImage: svg('<rect x="3.5" y="4.5" width="11" height="11" rx="1.5"/><path d="M18 9h2.5v10.5h-11V18"/><path d="m4 13.5 3-3 3 3"/><path d="M17 5l2 2-2 2"/>'),
  trash: svg('<path d="M4.5 7h15M9.5 7V4.5h5V7M6.5 7l1 12.5a1 1 0 0 0 1 .9h7a1 1 0 0 0 1-.9l1-12.5M10 11v6M14 11v6"/>'),
  sort: svg('<path d="M7 4v16M7 20l-3-3M7 20l3-3M17 20V4M17 4l-3 3M17 4l3 3"/>'),
  pixelPicker: svg('<path d="m14.5 6.5 3 3M4 20l1-4 9.5-9.5a2.1 2.1 0 0 1 3 3L8 19z"/><path d="m13 5 6 6"/>'),
  pin: svg('<path d="M9 4h6l-1 5 3.5 3.5v1.5h-11v-1.5L10 9z"/><path d="M12 14v6.5"/>'),
  settings: svg('<circle cx="12" cy="12" r="3"/><path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z"/>'),
} as const;

export type IconName = keyof typeof icons;
