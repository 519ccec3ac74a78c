import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  base: './',
  // Under Vitest only: the browser build of Svelte and a clean document after each test.
  plugins: [svelte(), svelteTesting()],
  resolve: {
    alias: { $lib: new URL('./src/lib', import.meta.url).pathname },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'safari16',
    // One module per page keeps start-up to a single request.
    modulePreload: false,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.spec.ts'],
  },
});
