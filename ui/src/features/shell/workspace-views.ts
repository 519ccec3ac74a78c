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
  /** Replaces the board's images. */
  replacePaths(paths: string[]): unknown;
}

export interface WorkspaceViews {
  browse?: BrowseViewApi;
  compare?: FolderCompareViewApi;
  board?: FreeCompareBoardApi;
}
