// What the shell asks of the three workspace views.

export interface BrowseViewApi {
  openPath(path: string): unknown;
  openFolderPath(folder: string): unknown;
}

export interface FreeCompareBoardApi {
  addPaths(paths: string[]): unknown;
  /** Replaces the board's images. */
  replacePaths(paths: string[]): unknown;
}

export interface WorkspaceViews {
  browse?: BrowseViewApi;
  board?: FreeCompareBoardApi;
}
