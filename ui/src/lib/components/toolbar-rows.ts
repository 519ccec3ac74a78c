// A toolbar whose groups wrap onto further rows: a separator left at the start or the end of a row
// divides nothing there and is hidden (it keeps its place, so hiding it never moves a group).

const SEPARATOR = '.toolbar-separator';

/** Whether two items stand on different rows: their middles differ by more than a few pixels. */
function onOtherRows(a: Element, b: Element): boolean {
  const middle = (element: Element) => {
    const rect = element.getBoundingClientRect();
    return rect.top + rect.height / 2;
  };
  return Math.abs(middle(a) - middle(b)) > 4;
}

/** Marks each separator of `toolbar` that stands at a row's edge with `data-row-edge`. */
export function markRowEdges(toolbar: HTMLElement): void {
  for (const separator of toolbar.querySelectorAll<HTMLElement>(`:scope > ${SEPARATOR}`)) {
    const before = separator.previousElementSibling;
    const after = separator.nextElementSibling;
    const edge = !before || !after || onOtherRows(before, after);
    separator.toggleAttribute('data-row-edge', edge);
  }
}

/** Svelte action: keeps the row-edge marks of a wrapping toolbar as its width and items change. */
export function toolbarRows(toolbar: HTMLElement) {
  if (typeof ResizeObserver === 'undefined') return {};
  const observer = new ResizeObserver(() => markRowEdges(toolbar));
  const observeItems = () => {
    observer.disconnect();
    observer.observe(toolbar);
    for (const item of toolbar.children) observer.observe(item);
  };
  const items = new MutationObserver(observeItems);
  items.observe(toolbar, { childList: true });
  observeItems();
  return {
    destroy() {
      items.disconnect();
      observer.disconnect();
    },
  };
}
