import { describe, expect, it } from 'vitest';
import { automationIntake, automationRequest as request, itFails, itSucceeds, setUpAutomationSpec } from '../shell/fake-automation';

setUpAutomationSpec();

describe('show requests of an image and board requests', () => {
  itSucceeds([
    ['show an image (the folder is ignored)', { command: 'show', image: '/a/1.jpg', folder: '/b', select: null, view: 'actual' }, 'free-compare',
      'Opened Lumvexa Free Compare.', { active_tab: 'multi', image: '/a/1.jpg', images_count: 1 },
      (v) => [v.board.replacePaths.mock.calls, v.board.applyView.mock.calls], [[[['/a/1.jpg']]], [['actual']]]],
    ['board with twelve images, sync pan and a view', { command: 'board', images: Array.from({ length: 12 }, (_, i) => `/i/${i}.jpg`), replace: true, sync_pan: true, view: 'center' },
      'free-compare', 'Opened Lumvexa Free Compare.', { active_tab: 'multi', images_count: 9, folder: null },
      (v) => [v.board.replacePaths.mock.calls.map(([paths]) => [paths.length]), v.board.setSyncPan.mock.calls, v.board.applyView.mock.calls], [[[12]], [[true]], [['center']]],
      ['Not added, the board holds at most 9 images: /i/9.jpg, /i/10.jpg, /i/11.jpg']],
    ['board with a folder appends its images', { command: 'board', folder: '/listed' },
      'free-compare', 'Opened Lumvexa Free Compare.', { active_tab: 'multi', images_count: 2, folder: '/listed' },
      (v) => [v.board.addPaths.mock.calls, v.board.setSyncPan.mock.calls], [[[['/listed/1.jpg', '/listed/2.jpg']]], []]],
    ['board with images and a folder hands only the images, and names a limit it cannot apply', { command: 'board', images: ['/x.jpg'], folder: '/listed', limit: 3, replace: true, sync_pan: false },
      'free-compare', 'Opened Lumvexa Free Compare.', { active_tab: 'multi', images_count: 1, folder: '/listed' },
      (v) => [v.board.replacePaths.mock.calls, v.board.setSyncPan.mock.calls], [[[['/x.jpg']]], [[false]]],
      ['--limit is not applied; no image count limit is set.']],
  ]);

  it('appended to a board that holds one, counts the images added and names the rest', async () => {
    const { run, acks, views } = automationIntake();
    views.board.addPaths.mockReturnValue(8);
    const images = Array.from({ length: 9 }, (_, i) => `/i/${i}.jpg`);
    await run.run(request({ command: 'board', images }));
    expect(views.board.addPaths).toHaveBeenCalledWith(images);
    expect(acks[0].result).toMatchObject({ ok: true, metrics: { images_count: 8 }, warnings: ['Not added, the board holds at most 9 images: /i/8.jpg'] });
  });

  it('lists a board folder with the request limit', async () => {
    const { run, host } = automationIntake();
    await run.run(request({ command: 'board', folder: '/f', limit: 4, replace: true }));
    expect(host.callsOf('list_images_in_folders')).toEqual([{ folders: ['/f'], limit: 4 }]);
  });

  it('fails a board naming a path that is gone, before the board is touched', async () => {
    const gone = new Set(['/b.jpg', '/gone']);
    const check_path = ({ path, folder }: Record<string, unknown>) => (gone.has(String(path)) ? `${folder ? 'Folder' : 'Image'} not found: ${String(path)}` : null);
    for (const [fields, message] of [
      [{ images: ['/a.jpg', '/b.jpg'], replace: true }, 'Image not found: /b.jpg'],
      [{ folder: '/gone', replace: true }, 'Folder not found: /gone'],
      [{ folder: '/gone' }, 'Folder not found: /gone'],
    ] as const) {
      const { run, acks, views, host } = automationIntake({ extra: { check_path } });
      await run.run(request({ command: 'board', ...fields }));
      expect(acks[0].result).toMatchObject({ ok: false, message, metrics: { active_tab: 'single' } });
      expect([views.board.addPaths, views.board.replacePaths, views.board.applyView, views.board.setSyncPan].map((fn) => fn.mock.calls)).toEqual([[], [], [], []]);
      expect(host.callsOf('list_images_in_folders')).toEqual([]);
    }
  });

  itFails([
    ['show of a file that is no image', { command: 'show', image: '/a/zero.jpg', folder: null, select: null, view: 'fit' },
      'free-compare', 'single', 'Unsupported image file: /a/zero.jpg',
      { check_path: ({ path, folder }) => (path === '/a/zero.jpg' && !folder ? 'Unsupported image file: /a/zero.jpg' : null) }],
    ['a board whose folder cannot be listed', { command: 'board', folder: '/f', replace: true },
      'free-compare', 'single', 'Could not list the images of /f: No such folder', { list_images_in_folders: () => { throw new Error('No such folder'); } }],
  ]);
});
