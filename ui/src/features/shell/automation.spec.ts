import { describe } from 'vitest';
import { itFails, itSucceeds, setUpAutomationSpec } from './fake-automation';

setUpAutomationSpec();

describe('a snapshot request', () => {
  itSucceeds([
    ['snapshot of Browse showing a folder', { command: 'snapshot', workspace: 'browse' }, 'browse',
      'Accepted Lumvexa snapshot request.', { active_tab: 'single', workspace: 'browse' }, () => [], []],
  ]);

  itFails([
    ['a snapshot of an empty Browse', { command: 'snapshot', workspace: 'browse' }, 'browse', 'single', 'Browse has no image to snapshot', {}],
    ['a snapshot of an empty Folder Compare', { command: 'snapshot', workspace: 'compare' }, 'compare', 'single', 'Folder Compare has no image to snapshot', {}],
    ['a snapshot of the empty active view', { command: 'snapshot', workspace: null }, null, 'single', 'Browse has no image to snapshot', {}],
  ]);
});
