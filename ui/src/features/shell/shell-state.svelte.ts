// State of the main window's shell (not persisted).
import { createContext } from 'svelte';

export type Tab = 'single' | 'compare' | 'multi';
export type DropTarget = 'single' | 'compare-a' | 'compare-b' | 'multi';

export class ShellState {
  #activeTab = $state<Tab>('single');
  #stateRead = $state(false);
  #stateLoaded = $state(false);
  #dropTarget = $state<DropTarget | null>(null);
  #scaleFactor = $state(1);

  get activeTab(): Tab {
    return this.#activeTab;
  }
  /** True once the settings record was read or its read failed. */
  get stateRead(): boolean {
    return this.#stateRead;
  }
  /** True once the start-up sequence ended; the workspaces mount then. */
  get stateLoaded(): boolean {
    return this.#stateLoaded;
  }
  /** The drop area under files dragged over the window, if any. */
  get dropTarget(): DropTarget | null {
    return this.#dropTarget;
  }
  /** Physical pixels per CSS pixel. */
  get scaleFactor(): number {
    return this.#scaleFactor;
  }

  setActiveTab(tab: Tab): void {
    this.#activeTab = tab;
  }

  markStateRead(): void {
    this.#stateRead = true;
  }

  markStateLoaded(): void {
    this.#stateLoaded = true;
  }

  setDropTarget(target: DropTarget | null): void {
    this.#dropTarget = target;
  }

  /** Takes the window's device pixel ratio; anything but a positive number means 1. */
  setScaleFactor(ratio: number): void {
    this.#scaleFactor = Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
  }
}

export const [getShell, setShell] = createContext<ShellState>();
