// State of the main window's shell (not persisted).
import { writable } from 'svelte/store';

export type Tab = 'single' | 'compare' | 'multi';
export type DropTarget = 'single' | 'compare-a' | 'compare-b' | 'multi';

export const activeTab = writable<Tab>('single');
/** True once the start-up sequence ended; the workspaces mount then. */
export const stateLoaded = writable(false);
/** True once the settings record was read or its read failed. */
export const stateRead = writable(false);
export const settingsOpen = writable(false);
export const settingsError = writable('');
export const dropTarget = writable<DropTarget | null>(null);
export const scaleFactor = writable(1);
