// The full-screen viewer that Browse opened: only the one opened last may move Browse.
import type { ReportError } from '$lib/report-error';
import type { FullscreenSession } from '../viewer/session';

export type OpenFullscreenViewer = (session: FullscreenSession) => Promise<unknown>;

function newSessionId(): string {
  return globalThis.crypto?.randomUUID?.() ?? `${Date.now()}-${Math.random()}`;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

export class ViewerLink {
  #open: OpenFullscreenViewer;
  #reportError: ReportError;
  #session = '';

  constructor(open: OpenFullscreenViewer, reportError: ReportError) {
    this.#open = open;
    this.#reportError = reportError;
  }

  /**
   * Opens a viewer with `session` under a new id, which its reports must carry from now on; a
   * viewer that cannot open is reported.
   */
  async open(session: Omit<FullscreenSession, 'sessionId'>): Promise<void> {
    const sessionId = newSessionId();
    this.#session = sessionId;
    try {
      await this.#open({ sessionId, ...session });
    } catch (error) {
      if (this.#session === sessionId) this.#session = '';
      this.#reportError(error, 'viewer.openFailed');
    }
  }

  /** The fields of a report of the viewer opened last; null for any other payload. */
  report(payload: unknown): Record<string, unknown> | null {
    return isRecord(payload) && !!this.#session && payload.sessionId === this.#session ? payload : null;
  }
}
