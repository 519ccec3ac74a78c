// Records exchanged with the native side, spelled as on the wire. Only the keys the interface
// reads are typed where a record is larger.

/** One supported image of a folder listing. */
export interface ImageFileEntry {
  path: string;
  filename: string;
  file_size: number;
  /** Time label of the modification time. */
  modified: string;
  /** Modification time in nanoseconds since 1970, as decimal digits. */
  modified_unix_nanos: string;
  content_signature: string;
  is_symlink: boolean;
  symlink_target_path: string | null;
}

export type SortMode = 'natural' | 'name' | 'modified' | 'size';

export interface FolderScanResult {
  images: ImageFileEntry[];
  truncated: boolean;
  total_seen: number;
  limit: number;
  /** Images found whose path is too long to open: counted in total_seen, never listed. */
  unlisted: number;
}

export interface TreeEntry {
  entry_type: 'folder' | 'file';
  path: string;
  name: string;
  has_images: boolean;
  file_size: number;
}

export interface ExternalPathClassification {
  folders: string[];
  images: string[];
  rejected_count: number;
}

export interface ImageMetadata {
  path: string;
  filename: string;
  file_size: number;
  width: number;
  height: number;
  format: string;
  color_space: string;
  modified: string;
  modified_unix_nanos: string;
  content_signature: string;
  is_symlink: boolean;
  symlink_target_path: string | null;
  created: string;
  /** Why the picture cannot be shown; null when it decodes. */
  failure: ImageFailure | null;
}

/** Why a picture cannot be shown: over the pixel limit (from its header), its file not readable, or damaged. */
export interface ImageFailure {
  kind: 'too_large' | 'not_readable' | 'damaged';
  /** The size the header declares, for too_large. */
  width: number;
  height: number;
  limit_megapixels: number;
}

export interface FileIdentity {
  path: string;
  file_size: number;
  modified: string;
  modified_unix_nanos: string;
  content_signature: string;
  is_symlink: boolean;
  symlink_target_path: string | null;
}

export interface CompareResult {
  similarity: number;
  rms: number;
  width_a: number;
  height_a: number;
  width_b: number;
  height_b: number;
  norm_width: number;
  norm_height: number;
}

export interface CompareProfile {
  decoded_cache_hit_a: boolean;
  decoded_cache_hit_b: boolean;
  normalized_cache_hit: boolean;
  metrics_cache_hit: boolean;
  decode_ms: number;
  normalize_ms: number;
  rms_ms: number;
  total_ms: number;
}

export interface PreparedComparePair {
  job_id: number;
  pair_key: string;
  metrics: CompareResult;
  profile: CompareProfile;
}

export type HistoryCategory = 'single' | 'compare_a' | 'compare_b';

export interface HistoryEntry {
  folder: string;
}

export interface HistoryRecord {
  single_folder_history: HistoryEntry[];
  compare_a_history: HistoryEntry[];
  compare_b_history: HistoryEntry[];
}

/** The record of an accepted legal revision: the last twelve keys of the settings record, in order. */
export interface LegalAcceptance {
  app_id: string;
  product_domain: string;
  platform: string;
  channel: string;
  accepted_legal_revision: string;
  accepted_at: string;
  version_code: number;
  legal_content_hash: string;
  user_agreement_url: string;
  privacy_policy_url: string;
  accepted_app_version_code: number;
  accepted_locale: string;
}

/** The persisted settings record: 16 keys, then the legal record's 12, in their stored order. */
export interface AppState extends LegalAcceptance {
  single_folder: string;
  single_last_image: string;
  compare_folder_a: string;
  compare_a_last_image: string;
  compare_folder_b: string;
  compare_b_last_image: string;
  compare_page_mode: string;
  last_tab: string;
  language_mode: string;
  theme_mode: string;
  thumbnail_cache_enabled: boolean;
  pin_max_edge: number;
  clipboard_auto_pin_enabled: boolean;
  clipboard_auto_pin_paused: boolean;
  clipboard_auto_pin_shortcut: string;
  clipboard_auto_pin_position: string;
}

export type AutoPinPosition = 'auto' | 'top-left' | 'top-right' | 'bottom-left' | 'bottom-right' | 'center';

export interface ClipboardAutoPinStatus {
  enabled: boolean;
  paused: boolean;
  shortcut: string;
  position: AutoPinPosition;
  last_observed_change_id: number | null;
  last_processed_change_id: number | null;
  last_pinned_at: number | null;
  error: string | null;
}

export interface PinSession {
  pinId: string;
  snapshotPath: string;
  sourceKind: string;
  sourceTitle: string;
  initialWidth: number;
  initialHeight: number;
  capturedCssWidth: number;
  capturedCssHeight: number;
  snapshotPixelWidth: number;
  snapshotPixelHeight: number;
  initialOpacity: number | null;
  alwaysOnTop: boolean;
  focus: boolean;
  createdAt: number;
}

export type PinControlsMode = 'full' | 'compact' | 'minimal';
export type PinInteractionMode = 'default' | 'pan' | 'inspect';
export type PinControlsPlacement = 'below-external' | 'above-external' | 'overlay-inside';
export type PinPointerRegion = 'content' | 'controls' | 'outside';

/** A side or corner of a pin, by which the pointer resizes it. */
export type PinEdge = 'top' | 'bottom' | 'left' | 'right' | 'top-left' | 'top-right' | 'bottom-left' | 'bottom-right';

export interface PinControlsWindowRequest {
  pinId: string;
  controlsMode: PinControlsMode;
  alwaysOnTop: boolean;
}

export type ViewMode = 'fit' | 'actual' | 'center';
export type CompareMode = 'side-by-side' | 'difference' | 'overlay';
export type PinCorner = 'top-left' | 'top-right' | 'bottom-left' | 'bottom-right' | 'center';

interface RequestCommon {
  json: boolean;
  wait: boolean;
  focus: boolean;
  output_dir: string | null;
  label: string | null;
  /** Absent when nobody waits for an acknowledgement. */
  ack_path?: string;
}

export type PinSource = 'browse' | 'compare-a' | 'compare-b' | 'compare-result' | 'free-compare';

/**
 * A queued automation request, by command, as the native queue hands it over. Pins of a file or
 * of the clipboard and clipboard-watch requests are carried out natively and never queued.
 */
export type AutomationRequest = RequestCommon &
  (
    | { command: 'show'; image: string | null; folder: string | null; select: string | null; view: ViewMode; zoom: number | null }
    | {
        command: 'compare';
        a_path: string;
        b_path: string;
        mode: CompareMode;
        fit: boolean;
        snapshot: boolean;
        board: boolean;
        metrics: boolean;
      }
    | {
        command: 'pin';
        image: string | null;
        clipboard: boolean;
        current: boolean;
        source: PinSource | null;
        position: PinCorner;
        size: { width: number; height: number } | null;
        opacity: number;
        always_on_top: boolean;
      }
    | {
        command: 'board';
        images: string[];
        folder: string | null;
        limit: number;
        append: boolean;
        replace: boolean;
        sync_pan: boolean | null;
        view: ViewMode;
        snapshot: boolean;
      }
    | {
        command: 'dir-compare';
        a_dir: string;
        b_dir: string;
        pairing: 'sequence' | 'same-name' | 'normalized-name';
        start: 'first' | 'largest-diff' | 'first-missing' | 'first-size-mismatch';
        mode: CompareMode;
        summary: boolean;
        snapshot: boolean;
        limit: number | null;
      }
    | {
        command: 'snapshot';
        workspace: 'browse' | 'compare' | 'free-compare' | 'pin' | null;
        pin_id: string | null;
        format: 'png';
        include_ui: boolean;
        output: string | null;
      }
  );

/** The acknowledgement of one automation request. */
export interface AutomationResult {
  ok: boolean;
  command: string;
  workspace: string | null;
  message: string;
  artifacts: string[];
  metrics: Record<string, unknown>;
  warnings: string[];
  error_code: string | null;
  path: string | null;
}

export interface PairedAgent {
  id: string;
  name: string;
  created_at: number;
  last_used_at: number | null;
}

export interface AgentIntegrationStatus {
  supported: boolean;
  channel: string;
  enabled: boolean;
  running: boolean;
  endpoint: string | null;
  paired_agents: PairedAgent[];
  authorized_directories: string[];
  last_error: string | null;
}

export interface AgentPairing {
  endpoint: string;
  token: string;
  agent_id: string;
  agent_name: string;
}

export interface UpdateChannelInfo {
  channel: string;
  channel_id: string;
  supports_in_app_updates: boolean;
  app_id: string;
  product_domain: string;
  platform: string;
  manifest_channel: string;
  endpoint: string | null;
  app_store_url: string | null;
  /** Why the update before this start was undone, when it was. */
  undone_update?: UndoneUpdate | null;
}

/** An update whose program ended ('ended', with its exit status) or stayed silent at its first
 * start, so that the former program, of `former_version`, was put back. */
export interface UndoneUpdate {
  version: string;
  outcome: 'ended' | 'silent';
  status: number;
  former_version: string;
}

export interface UpdateCheckResult {
  version: string;
  current_version: string;
  latest_version_code: number;
  notes: string | null;
  release_url: string | null;
  action_url: string | null;
  download_url: string | null;
  package_url: string | null;
  distribution_type: string | null;
  force_update: boolean;
  /** Answered from the cached manifest while the product site was out of reach. */
  stale: boolean;
  legal_required_revision: string | null;
  legal_content_hash: string | null;
  user_agreement_url: string | null;
  privacy_policy_url: string | null;
  app_id: string;
  product_domain: string;
  platform: string;
  channel: string;
}
