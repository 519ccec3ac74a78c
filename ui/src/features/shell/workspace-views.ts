// What the shell asks of the three workspace views.

export type CompareSide = 'A' | 'B';

export interface BrowseViewApi {
  openPath(path: string): unknown;
  openFolderPath(folder: string): unknown;
}

export interface FolderCompareViewApi {
  openPathInSide(path: string, side: CompareSide): unknown;
  openFolderInSide(folder: string, side: CompareSide): unknown;
}

export interface FreeCompareBoardApi {
  addPaths(paths: string[]): unknown;
  replacePaths(paths: string[]): unknown;
  setSyncPan(enabled: boolean): unknown;
  applyView(view: unknown): unknown;
  firstImagePath(): string | null;
}

export interface WorkspaceViews {
  browse?: BrowseViewApi;
  compare?: FolderCompareViewApi;
  board?: FreeCompareBoardApi;
}
