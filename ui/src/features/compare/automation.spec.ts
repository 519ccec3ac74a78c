import { describe, expect, it } from 'vitest';
import { automationIntake, automationRequest as request, itFails, itSucceeds, setUpAutomationSpec } from '../shell/fake-automation';
import { fakeViews } from '../shell/fake-views';

setUpAutomationSpec();

describe('compare and dir-compare requests', () => {
  itSucceeds([
    ['compare in difference', { command: 'compare', a_path: '/a/1.jpg', b_path: '/b/1.jpg', mode: 'difference' }, 'compare',
      'Opened Lumvexa Folder Compare pair.', { active_tab: 'compare', a_path: '/a/1.jpg', b_path: '/b/1.jpg', mode: 'difference' },
      (v) => [v.compare.openTemporaryPair.mock.calls], [[['/a/1.jpg', '/b/1.jpg', 'difference']]]],
    ['dir-compare in overlay', { command: 'dir-compare', a_dir: '/a', b_dir: '/b', mode: 'overlay' }, 'compare',
      'Opened Lumvexa Folder Compare directories.',
      { active_tab: 'compare', folder_a: '/a', folder_b: '/b', images_a_count: 0, images_b_count: 0, mode: 'overlay' },
      (v) => [v.compare.openDirectoriesForAutomation.mock.calls], [[['/a', '/b', 'overlay']]]],
  ]);

  itFails([
    ['a dir-compare of a folder it may not read', { command: 'dir-compare', a_dir: '/a', b_dir: '/locked', mode: 'overlay' }, 'compare', 'single', 'Folder not readable: /locked',
      { check_path: ({ path }) => (path === '/locked' ? 'Folder not readable: /locked' : null) }],
    ['a compare naming a file that is no image, before Folder Compare opens', { command: 'compare', a_path: '/a/1.jpg', b_path: '/b/zero.jpg', mode: 'side-by-side' },
      'compare', 'single', 'Unsupported image file: /b/zero.jpg',
      { check_path: ({ path, folder }) => (path === '/b/zero.jpg' && !folder ? 'Unsupported image file: /b/zero.jpg' : null) }],
  ]);

  it.each([
    ['a compare naming a missing image', { command: 'compare', a_path: '/a/gone.jpg', b_path: '/b/1.jpg', mode: 'side-by-side' }, 'openTemporaryPair', 'Image not found in its folder: /a/gone.jpg'],
    ['a dir-compare naming a missing folder', { command: 'dir-compare', a_dir: '/gone', b_dir: '/b', mode: 'side-by-side' }, 'openDirectoriesForAutomation', 'Folder not found: /gone'],
  ])('%s fails with the view\'s message', async (_, fields, operation, message) => {
    const views = fakeViews();
    views.compare[operation as 'openTemporaryPair'].mockRejectedValue(new Error(message));
    const { run, acks } = automationIntake({ views });
    await run.run(request(fields));
    expect(acks[0].result).toMatchObject({ ok: false, message, metrics: { active_tab: 'compare' }, error_code: 'frontend_error' });
  });
});
