// The only module that touches the native host. The host injects `window.lumvexaHost` into every
// page before the page's own scripts run.

import type {
  AgentIntegrationStatus,
  AgentPairing,
  AppState,
  AutomationRequest,
  AutomationResult,
  AutoPinPosition,
  ClipboardAutoPinStatus,
  ExternalPathClassification,
  FileIdentity,
  FolderScanResult,
  HistoryCategory,
  HistoryRecord,
  ImageFileEntry,
  ImageMetadata,
  PinControlsMode,
  PinControlsPlacement,
  PinControlsWindowRequest,
  PinEdge,
  PinInteractionMode,
  PinPointerRegion,
  PinSession,
  PreparedComparePair,
  TreeEntry,
  UpdateChannelInfo,
  UpdateCheckResult,
} from './records';
import type { TextKey } from './i18n/dictionary';

type NoArgs = Record<string, never>;

/** Every native command the interface calls: its camelCase arguments and its answer. */
export type Commands = {
  scan_folder: { args: { folder: string; sortMode: string }; result: ImageFileEntry[] };
  scan_compare_folder: {
    args: { folder: string; sortMode: string; recursive: boolean; limit: number };
    result: FolderScanResult;
  };
  scan_tree_children: { args: { folder: string }; result: TreeEntry[] };
  get_parent_folder: { args: { folder: string }; result: string | null };
  /**
   * Why the path is no folder (or no supported image file) this process may read, as a sentence that
   * names it ("Folder not found: /a", "Unsupported image file: /a/zero.jpg"); null when nothing keeps it.
   */
  check_path: { args: { path: string; folder: boolean }; result: string | null };
  classify_external_paths: { args: { paths: string[] }; result: ExternalPathClassification };
  list_images_in_folders: { args: { folders: string[]; limit: number }; result: string[] };
  save_clipboard_image_to_temp: { args: NoArgs; result: string | null };
  register_security_scoped_path: { args: { path: string }; result: null };
  get_thumbnail_path: { args: { path: string; size: number }; result: string };
  get_thumbnail_data_url: { args: { path: string; size: number }; result: string };
  get_metadata: { args: { path: string }; result: ImageMetadata };
  get_file_identity: { args: { path: string }; result: FileIdentity };
  save_image_transform: {
    args: {
      path: string;
      rotationDeg: number;
      flippedHorizontal: boolean;
      flippedVertical: boolean;
      confirmSymlinkTarget: boolean;
      /** The content signature of the file as shown; a file that no longer has it is not saved. */
      expectedSignature?: string;
    };
    result: null;
  };
  prepare_compare_pair: { args: { pathA: string; pathB: string; jobId: number }; result: PreparedComparePair };
  cancel_compare_job: { args: { jobId: number }; result: null };
  get_history: { args: NoArgs; result: HistoryRecord };
  add_history: { args: { category: HistoryCategory; folder: string }; result: null };
  clear_history: { args: { category: HistoryCategory }; result: null };
  get_folder_position: { args: { category: HistoryCategory; folder: string }; result: string | null };
  set_folder_position: {
    args: { category: HistoryCategory; folder: string; filename: string };
    result: null;
  };
  load_app_state: { args: NoArgs; result: AppState };
  save_app_state: { args: { state: AppState }; result: null };
  take_pending_external_open_paths: { args: NoArgs; result: string[] };
  focus_app_process: { args: NoArgs; result: null };
  open_external_url: { args: { url: string }; result: null };
  exit_if_no_visible_content_windows: { args: NoArgs; result: null };
  get_clipboard_auto_pin_status: { args: NoArgs; result: ClipboardAutoPinStatus };
  set_clipboard_auto_pin_enabled: { args: { enabled: boolean }; result: ClipboardAutoPinStatus };
  set_clipboard_auto_pin_paused: { args: { paused: boolean }; result: ClipboardAutoPinStatus };
  set_clipboard_auto_pin_shortcut: { args: { shortcut: string }; result: ClipboardAutoPinStatus };
  set_clipboard_auto_pin_position: { args: { position: AutoPinPosition }; result: ClipboardAutoPinStatus };
  get_pin_session: { args: { pinId: string }; result: PinSession | null };
  create_pin_controls_window: { args: PinControlsWindowRequest; result: null };
  update_pin_controls_layout: { args: { pinId: string; controlsMode: PinControlsMode }; result: null };
  start_pin_controls_monitor: { args: { pinId: string; contentHideDelayMs: number }; result: null };
  set_pin_controls_enabled: {
    args: { pinId: string; enabled: boolean; contentHideDelayMs: number };
    result: null;
  };
  set_pin_interaction_state: {
    args: { pinId: string; interactionMode: PinInteractionMode; canPan: boolean; isImagePanning: boolean };
    result: null;
  };
  stop_pin_controls_monitor: { args: { pinId: string }; result: null };
  configure_pin_content_window: { args: { pinId: string }; result: null };
  prepare_pin_window_close: { args: NoArgs; result: null };
  start_pin_content_drag: { args: { pinId: string }; result: null };
  start_pin_edge_drag: { args: { pinId: string; edge: PinEdge }; result: null };
  delete_pin_session: { args: { pinId: string }; result: null };
  save_pin_snapshot: { args: { pinId: string; dataUrl: string }; result: string };
  delete_pin_snapshot: { args: { path: string }; result: null };
  set_pin_window_opacity: { args: { pinId: string; opacity: number }; result: null };
  take_pending_automation_requests: { args: NoArgs; result: AutomationRequest[] };
  complete_automation_request: { args: { ackPath: string; result: AutomationResult }; result: null };
  get_agent_integration_status: { args: NoArgs; result: AgentIntegrationStatus };
  set_agent_integration_enabled: { args: { enabled: boolean }; result: AgentIntegrationStatus };
  create_agent_pairing: { args: { name: string }; result: AgentPairing };
  revoke_paired_agent: { args: { id: string }; result: AgentIntegrationStatus };
  authorize_agent_directory: { args: { path: string }; result: AgentIntegrationStatus };
  remove_agent_authorized_directory: { args: { path: string }; result: AgentIntegrationStatus };
  get_update_channel_info: { args: NoArgs; result: UpdateChannelInfo };
  check_for_update: { args: { locale: string | null }; result: UpdateCheckResult | null };
  install_update: { args: NoArgs; result: null };
};

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]['args'];
export type CommandResult<K extends CommandName> = Commands[K]['result'];
type ArgsParameter<K extends CommandName> = NoArgs extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>];

type PinEvent<T = object> = { pinId: string } & T;

/** Events the native side sends to pages. */
export type NativeEvents = {
  'automation:request-available': null;
  'external-open:paths-available': null;
  'clipboard-auto-pin:open-settings': string;
  'clipboard-auto-pin:status': ClipboardAutoPinStatus;
  /** A dictionary key named by the native side; an unknown one is shown as itself. */
  'clipboard-auto-pin:toast': TextKey;
  'pin:controls-created': PinEvent;
  'pin:controls-hidden': PinEvent<{ reason: 'disabled' | 'outside' | 'idle' }>;
  'pin:controls-placement-changed': PinEvent<{ placement: PinControlsPlacement }>;
  'pin:pointer-region-changed': PinEvent<{ region: PinPointerRegion }>;
  'pin:image-pan-ended': PinEvent;
  'pin:window-drag-ended': PinEvent;
  'pin:pan-delta': PinEvent<{ dx: number; dy: number }>;
  /** Files dragged over this window from another program; positions in physical pixels. */
  'window:file-drag': FileDragEvent;
  /** This window moved or changed size (logical pixels), or the user asks to close it. */
  'window:moved': { x: number; y: number };
  'window:resized': { width: number; height: number };
  'window:close-requested': { label: string };
};

export interface FileDragEvent {
  kind: 'enter' | 'over' | 'leave' | 'drop';
  x: number;
  y: number;
  paths: string[];
}

/** Events pages send to each other by window label; the owning views narrow the payloads. */
export type WindowEvents = {
  'fullscreen:session': unknown;
  'fullscreen:index': unknown;
  'fullscreen:playback': unknown;
  'multi-fullscreen:session': unknown;
  'pin:session': unknown;
  'pin:state': unknown;
  'pin:control-command': unknown;
  'pin:controls-ready': unknown;
};

export type Events = NativeEvents & WindowEvents;

/** Options of the native file chooser. */
export interface FileDialogOptions {
  /** The chooser window's title. */
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  filters?: { name: string; extensions: string[] }[];
}

export type Unlisten = () => void;

interface LumvexaHost {
  /** The label of the window this page runs in ("main", "pin-<id>", ...). */
  readonly label: string;
  /** The interface language the desktop's locale settings ask for ("en", "zh-Hans", "zh-Hant"). */
  readonly systemLanguage?: string;
  invoke(name: string, args: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Unlisten;
  emitTo(label: string, event: string, payload: unknown): Promise<void>;
  /** The page has set up its listeners: the events held for it until now are handed to them. */
  ready(): void;
}

declare global {
  interface Window {
    lumvexaHost?: LumvexaHost;
  }
}

function host(): LumvexaHost {
  const found = window.lumvexaHost;
  if (!found) throw new Error('The native host is not available');
  return found;
}

/** Calls a native command; rejects with the command's error text unchanged (or when there is no host). */
export async function invoke<K extends CommandName>(name: K, ...[args]: ArgsParameter<K>): Promise<CommandResult<K>> {
  return host().invoke(name, args ?? {}) as Promise<CommandResult<K>>;
}

/** Subscribes to a native or window-to-window event; returns the function that unsubscribes. */
export function listen<K extends keyof Events>(event: K, handler: (payload: Events[K]) => void): Unlisten {
  return host().listen(event, handler as (payload: unknown) => void);
}

/** Sends an event to the window with the given label. */
export function emitTo<K extends keyof WindowEvents>(
  label: string,
  event: K,
  payload: WindowEvents[K],
): Promise<void> {
  return host().emitTo(label, event, payload);
}

/** Says that the page has set up its listeners; events that reached it sooner were held until now. */
export function pageReady(): void {
  host().ready();
}

/** The label of this page's window. */
export function windowLabel(): string {
  return host().label;
}

/** The interface language the desktop's locale settings ask for, as the host decides it; none without a host. */
export function systemLanguage(): string | undefined {
  return typeof window === 'undefined' ? undefined : window.lumvexaHost?.systemLanguage;
}

/** A desktop facility the host answers itself, named "<facility>:<action>" ("window:create"). */
export type HostCallName = `${'dialog' | 'window'}:${string}`;

export async function callHost(name: HostCallName, args: object = {}): Promise<unknown> {
  return host().invoke(name, args);
}

/**
 * Shows the desktop's file chooser. Answers the chosen path (a list with `multiple`), or null
 * when the user cancels.
 */
export function openFileDialog(options: FileDialogOptions): Promise<string | string[] | null> {
  return callHost('dialog:open', options) as Promise<string | string[] | null>;
}
