import { describe, expect, it } from 'vitest';
import { itFails, itSucceeds, setUpAutomationSpec } from '../shell/fake-automation';
import { joinSelect } from './automation';

setUpAutomationSpec();

describe('a show request of a folder', () => {
  itSucceeds([
    ['show a folder', { command: 'show', image: null, folder: '/photos', select: null, view: 'fit' }, 'browse',
      'Opened Lumvexa Browse.', { active_tab: 'single', image: null, folder: '/photos' },
      (v) => [v.browse.openFolderPath.mock.calls], [[['/photos']]]],
    ['show a folder with a select', { command: 'show', image: null, folder: '/photos/', select: 'a.png', view: 'fit' }, 'browse',
      'Opened Lumvexa Browse.', { active_tab: 'single', image: null, folder: '/photos/' },
      (v) => [v.browse.openPath.mock.calls], [[['/photos/a.png']]]],
  ]);

  itFails([['show with neither', { command: 'show', image: null, folder: null, select: null, view: 'fit' }, 'browse', 'single', 'show request has no image or folder', {}]]);

  it.each([
    ['a bare name joins the folder', '/photos/', 'a.png', '/photos/a.png'],
    ['a backslash folder joins with a backslash', 'C:\\pics\\', 'b.png', 'C:\\pics\\b.png'],
    ['a path stays as it is', '/photos', '/other/c.png', '/other/c.png'],
  ])('%s', (_, folder, select, joined) => {
    expect(joinSelect(folder, select)).toBe(joined);
  });
});
