import { describe, expect, it } from 'vitest';
import { automationIntake, automationRequest as request, itFails, itSucceeds, setUpAutomationSpec } from '../shell/fake-automation';

setUpAutomationSpec();

describe('show requests of an image and board requests', () => {
  itSucceeds([
    ['show an image (the folder is ignored)', { command: 'show', image: '/a/1.jpg', folder: '/b', select: null, view: 'actual' }, 'free-compare',
      'Opened Lumvexa Free Compare.', { active_tab: 'multi', image: '/a/1.jpg', images_count: 1 },
      (v) => [v.board.replacePaths.mock.calls, v.board.applyView.mock.calls], [[[['/a/1.jpg']]], [['actual']]]],
    ['board with twelve images, sync pan and a view', { command: 'board', images: Array.from({ length: 12 }, (_, i) => `/i/${i}.jpg`), folder: null, limit: null, replace: true, sync_pan: true, view: 'center' },
      'free-compare', 'Opened Lumvexa Free Compare.', { active_tab: 'multi', images_count: 12, folder: null },
      (v) => [v.board.replacePaths.mock.calls.map(([paths]) => [(paths as unknown as string[]).length]), v.board.setSyncPan.mock.calls, v.board.applyView.mock.calls], [[[12]], [[true]], [['center']]]],
    ['board with a folder appends its images', { command: 'board', images: [], folder: '/listed', limit: null, replace: false, sync_pan: null, view: 'fit' },
      'free-compare', 'Opened Lumvexa Free Compare.', { active_tab: 'multi', images_count: 2, folder: '/listed' },
      (v) => [v.board.addPaths.mock.calls, v.board.setSyncPan.mock.calls], [[[['/listed/1.jpg', '/listed/2.jpg']]], []]],
    ['board with images and a folder hands only the images', { command: 'board', images: ['/x.jpg'], folder: '/listed', limit: 3, replace: true, sync_pan: false, view: 'fit' },
      'free-compare', 'Opened Lumvexa Free Compare.', { active_tab: 'multi', images_count: 1, folder: '/listed' },
      (v) => [v.board.replacePaths.mock.calls, v.board.setSyncPan.mock.calls], [[[['/x.jpg']]], [[false]]]],
  ]);

  it('lists a board folder with the request limit, or the board capacity when it has none', async () => {
    const { run, host } = automationIntake();
    await run.run(request({ command: 'board', images: [], folder: '/f', limit: 4, replace: true, sync_pan: null, view: 'fit' }));
    await run.run(request({ command: 'board', images: [], folder: '/f', limit: null, replace: true, sync_pan: null, view: 'fit' }));
    expect(host.callsOf('list_images_in_folders')).toEqual([{ folders: ['/f'], limit: 4 }, { folders: ['/f'], limit: 9 }]);
  });

  itFails([
    ['show of a missing image', { command: 'show', image: '/a/gone.jpg', folder: null, select: null, view: 'fit' },
      'free-compare', 'single', 'Image not found: /a/gone.jpg', { check_path: ({ path, folder }) => (path === '/a/gone.jpg' && !folder ? 'not-found' : null) }],
    ['show of a folder as an image', { command: 'show', image: '/a', folder: null, select: null, view: 'fit' },
      'free-compare', 'single', 'Not a file: /a', { check_path: () => 'wrong-kind' }],
    ['a board whose folder cannot be listed, with no images', { command: 'board', images: [], folder: '/gone', limit: null, replace: true, sync_pan: null, view: 'fit' },
      'free-compare', 'multi', 'Could not list the images of /gone: No such folder', { list_images_in_folders: () => { throw new Error('No such folder'); } }],
  ]);
});
