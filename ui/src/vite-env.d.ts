/// <reference types="svelte" />
/// <reference types="vite/client" />

/** The program's version, from version.json at the top of the project. */
declare const __APP_VERSION__: string;
