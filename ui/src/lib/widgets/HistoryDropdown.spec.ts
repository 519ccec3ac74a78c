import { fireEvent, render, screen } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import HistoryDropdown from './HistoryDropdown.svelte';

function renderDropdown(open: boolean, folders: string[]) {
  const props = {
    open,
    items: folders.map((folder) => ({ folder })),
    emptyLabel: 'No recent folders',
    clearLabel: 'Clear history',
    buttonTitle: 'Recent folders',
    onButtonClick: vi.fn(),
    onSelect: vi.fn(),
    onClear: vi.fn(),
  };
  render(HistoryDropdown, props);
  return props;
}

describe('HistoryDropdown', () => {
  it('shows only its button while closed', async () => {
    const props = renderDropdown(false, ['/a']);
    await fireEvent.click(screen.getByLabelText('Recent folders'));
    expect(props.onButtonClick).toHaveBeenCalled();
    expect(screen.queryByText('/a')).toBeNull();
  });

  it('lists folders with a clear item, or the empty text', async () => {
    const props = renderDropdown(true, ['/photos/2024', '/photos/2025']);
    await fireEvent.click(screen.getByText('/photos/2025'));
    expect(props.onSelect).toHaveBeenCalledWith({ folder: '/photos/2025' });
    await fireEvent.click(screen.getByText('Clear history'));
    expect(props.onClear).toHaveBeenCalled();
    expect(screen.queryByText('No recent folders')).toBeNull();
  });

  it('shows the empty text without a clear item', () => {
    renderDropdown(true, []);
    expect(screen.getByText('No recent folders')).toBeTruthy();
    expect(screen.queryByText('Clear history')).toBeNull();
  });
});
