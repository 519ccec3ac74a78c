// Pin windows for automation requests.
import type { WorkspaceViews } from '../shell/workspace-views';
import type { Pinning } from './executor';

const UNAVAILABLE = 'Pin windows are not available in this build yet';

export function pinningFor(views: () => WorkspaceViews): Pinning {
  void views;
  return {
    pinImageFile: () => Promise.reject(new Error(UNAVAILABLE)),
    pinBrowseView: () => Promise.reject(new Error(UNAVAILABLE)),
    pinCompareSource: () => Promise.reject(new Error(UNAVAILABLE)),
  };
}
