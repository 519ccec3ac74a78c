// One thin wrapper per native command. Wrappers add nothing: no retry, no timeout, no change of
// the error text; each caller decides what a failure does.

import { invoke } from './host';
import type {
  AppState,
  AutomationResult,
  AutoPinPosition,
  HistoryCategory,
  PinControlsMode,
  PinControlsWindowRequest,
  PinInteractionMode,
} from './records';
import type { Transform } from './canvas';

export const THUMBNAIL_SIZE = 144;
export const COMPARE_FOLDER_LIMIT = 5000;

// Folders and files

export const scanFolder = (folder: string, sortMode: string) => invoke('scan_folder', { folder, sortMode });

export const scanCompareFolder = (folder: string, sortMode: string, recursive: boolean, limit = COMPARE_FOLDER_LIMIT) =>
  invoke('scan_compare_folder', { folder, sortMode, recursive, limit });

export const scanTreeChildren = (folder: string) => invoke('scan_tree_children', { folder });

export const getParentFolder = (folder: string) => invoke('get_parent_folder', { folder });

export const classifyExternalPaths = (paths: string[]) => invoke('classify_external_paths', { paths });

export const listImagesInFolders = (folders: string[], limit: number) =>
  invoke('list_images_in_folders', { folders, limit });

export const saveClipboardImageToTemp = () => invoke('save_clipboard_image_to_temp', {});

/** Keeps access to a picked path across runs; the pickers call it for every path. */
export const registerSecurityScopedPath = (path: string) => invoke('register_security_scoped_path', { path });

// Image services

export const getThumbnailPath = (path: string, size = THUMBNAIL_SIZE) => invoke('get_thumbnail_path', { path, size });

export const getThumbnailDataUrl = (path: string, size = THUMBNAIL_SIZE) =>
  invoke('get_thumbnail_data_url', { path, size });

/** Prefer `loadMetadata`, which shares and caches answers. */
export const getMetadata = (path: string) => invoke('get_metadata', { path });

export const getFileIdentity = (path: string) => invoke('get_file_identity', { path });

export const saveImageTransform = (path: string, transform: Transform, confirmSymlinkTarget = false) =>
  invoke('save_image_transform', {
    path,
    rotationDeg: transform.rotationDeg,
    flippedHorizontal: transform.flippedHorizontal,
    flippedVertical: transform.flippedVertical,
    confirmSymlinkTarget,
  });

export const prepareComparePair = (pathA: string, pathB: string, jobId: number) =>
  invoke('prepare_compare_pair', { pathA, pathB, jobId });

export const cancelCompareJob = (jobId: number) => invoke('cancel_compare_job', { jobId });

// History and settings

export const getHistory = () => invoke('get_history', {});

export const addHistory = (category: HistoryCategory, folder: string) => invoke('add_history', { category, folder });

export const clearHistory = (category: HistoryCategory) => invoke('clear_history', { category });

export const getFolderPosition = (category: HistoryCategory, folder: string) =>
  invoke('get_folder_position', { category, folder });

export const setFolderPosition = (category: HistoryCategory, folder: string, filename: string) =>
  invoke('set_folder_position', { category, folder, filename });

export const loadAppState = () => invoke('load_app_state', {});

export const saveAppState = (state: AppState) => invoke('save_app_state', { state });

// Application and windows

export const takePendingExternalOpenPaths = () => invoke('take_pending_external_open_paths', {});

export const focusAppProcess = () => invoke('focus_app_process', {});

export const openExternalUrl = (url: string) => invoke('open_external_url', { url });

export const exitIfNoVisibleContentWindows = () => invoke('exit_if_no_visible_content_windows', {});

// Clipboard auto-pin

export const getClipboardAutoPinStatus = () => invoke('get_clipboard_auto_pin_status', {});

export const setClipboardAutoPinEnabled = (enabled: boolean) => invoke('set_clipboard_auto_pin_enabled', { enabled });

export const setClipboardAutoPinPaused = (paused: boolean) => invoke('set_clipboard_auto_pin_paused', { paused });

export const setClipboardAutoPinShortcut = (shortcut: string) =>
  invoke('set_clipboard_auto_pin_shortcut', { shortcut });

export const setClipboardAutoPinPosition = (position: AutoPinPosition) =>
  invoke('set_clipboard_auto_pin_position', { position });

// Pins

export const getPinSession = (pinId: string) => invoke('get_pin_session', { pinId });

export const createPinControlsWindow = (request: PinControlsWindowRequest) =>
  invoke('create_pin_controls_window', request);

export const updatePinControlsLayout = (pinId: string, controlsMode: PinControlsMode) =>
  invoke('update_pin_controls_layout', { pinId, controlsMode });

export const startPinControlsMonitor = (pinId: string, contentHideDelayMs: number) =>
  invoke('start_pin_controls_monitor', { pinId, contentHideDelayMs });

export const setPinControlsEnabled = (pinId: string, enabled: boolean, contentHideDelayMs: number) =>
  invoke('set_pin_controls_enabled', { pinId, enabled, contentHideDelayMs });

export const setPinInteractionState = (
  pinId: string,
  interactionMode: PinInteractionMode,
  canPan: boolean,
  isImagePanning: boolean,
) => invoke('set_pin_interaction_state', { pinId, interactionMode, canPan, isImagePanning });

export const stopPinControlsMonitor = (pinId: string) => invoke('stop_pin_controls_monitor', { pinId });

export const configurePinContentWindow = (pinId: string) => invoke('configure_pin_content_window', { pinId });

export const preparePinWindowClose = () => invoke('prepare_pin_window_close', {});

export const startPinContentDrag = (pinId: string) => invoke('start_pin_content_drag', { pinId });

export const deletePinSession = (pinId: string) => invoke('delete_pin_session', { pinId });

export const savePinSnapshot = (pinId: string, dataUrl: string) => invoke('save_pin_snapshot', { pinId, dataUrl });

export const deletePinSnapshot = (path: string) => invoke('delete_pin_snapshot', { path });

export const setPinWindowOpacity = (pinId: string, opacity: number) =>
  invoke('set_pin_window_opacity', { pinId, opacity });

// Automation and agents

export const takePendingAutomationRequests = () => invoke('take_pending_automation_requests', {});

export const completeAutomationRequest = (ackPath: string, result: AutomationResult) =>
  invoke('complete_automation_request', { ackPath, result });

export const getAgentIntegrationStatus = () => invoke('get_agent_integration_status', {});

export const setAgentIntegrationEnabled = (enabled: boolean) => invoke('set_agent_integration_enabled', { enabled });

export const createAgentPairing = (name: string) => invoke('create_agent_pairing', { name });

export const revokePairedAgent = (id: string) => invoke('revoke_paired_agent', { id });

export const authorizeAgentDirectory = (path: string) => invoke('authorize_agent_directory', { path });

export const removeAgentAuthorizedDirectory = (path: string) => invoke('remove_agent_authorized_directory', { path });

// Updates

export const getUpdateChannelInfo = () => invoke('get_update_channel_info', {});

/** An empty locale is sent as null. */
export const checkForUpdate = (locale: string) => invoke('check_for_update', { locale: locale || null });

export const installUpdate = () => invoke('install_update', {});
