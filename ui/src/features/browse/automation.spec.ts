import { describe, expect, it } from 'vitest';
import { automationIntake, automationRequest as request, itFails, itSucceeds, setUpAutomationSpec } from '../shell/fake-automation';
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
    ['show a folder at its actual size', { command: 'show', image: null, folder: '/photos', select: null, view: 'actual' }, 'browse',
      'Opened Lumvexa Browse.', { active_tab: 'single', image: null, folder: '/photos' },
      (v) => [v.browse.openFolderPath.mock.calls, v.browse.applyView.mock.calls], [[['/photos']], [['actual']]]],
  ]);

  itFails([
    ['show with neither', { command: 'show', image: null, folder: null, select: null, view: 'fit' }, 'browse', 'single', 'show request has no image or folder', {}],
    ['show of a folder the native side refuses', { command: 'show', image: null, folder: '/a/1.jpg', select: 'b.jpg', view: 'fit' }, 'browse', 'single',
      'Not a folder: /a/1.jpg', { check_path: ({ path, folder }) => (folder ? `Not a folder: ${String(path)}` : null) }],
    ['show of a folder at a select that is no image, before Browse opens', { command: 'show', image: null, folder: '/photos', select: 'zero.jpg', view: 'fit' },
      'browse', 'single', 'Unsupported image file: /photos/zero.jpg',
      { check_path: ({ path, folder }) => (folder ? null : `Unsupported image file: ${String(path)}`) }],
  ]);

  it('fails a select that is not among the folder\'s images, after opening the folder', async () => {
    const { run, acks, views, host } = automationIntake();
    views.browse.openPath.mockResolvedValue(false);
    await run.run(request({ command: 'show', image: null, folder: '/photos', select: 'gone.png', view: 'fit' }));
    expect(host.callsOf('check_path')).toEqual([{ path: '/photos', folder: true }, { path: '/photos/gone.png', folder: false }]);
    expect(views.browse.openPath).toHaveBeenCalledWith('/photos/gone.png');
    expect(acks[0].result).toMatchObject({ ok: false, message: 'Image not found in its folder: /photos/gone.png', error_code: 'frontend_error' });
  });

  it.each([
    ['a bare name joins the folder', '/photos/', 'a.png', '/photos/a.png'],
    ['a backslash folder joins with a backslash', 'C:\\pics\\', 'b.png', 'C:\\pics\\b.png'],
    ['a path stays as it is', '/photos', '/other/c.png', '/other/c.png'],
  ])('%s', (_, folder, select, joined) => {
    expect(joinSelect(folder, select)).toBe(joined);
  });
});
