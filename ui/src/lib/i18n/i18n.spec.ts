import { afterEach, describe, expect, it, vi } from 'vitest';
import { detectSystemLocale, dictionary, setLanguageMode, t, translate } from './index';

// Every key by area, in table order.
const GROUPS: [string, string][] = [
  ["app", "loading saveFailed dropFailed pasteFailed"],
  ["tabs", "single compare multi"],
  ["settings", "title open general pin performance agent agentDescription language appearance followSystem english zhHans zhHant light dark pinWindowSize pinWindowSizeDescription autoPin autoPinDescription autoPinStatus autoPinListening autoPinPaused autoPinDisabled autoPinPause autoPinResume autoPinToastListening autoPinToastPaused autoPinShortcut autoPinShortcutDescription autoPinShortcutRecording autoPinShortcutNeedsModifier autoPinShortcutDialogTitle autoPinShortcutDialogHint restoreDefault autoPinPosition pinPosition.auto pinPosition.top-left pinPosition.top-right pinPosition.bottom-left pinPosition.bottom-right pinPosition.center modify save cancel thumbnailCache thumbnailCacheDescription on off updates legal about aboutDescription userAgreement privacyPolicy"],
  ["agent", "title subtitle localAccess localOnly disabled waiting connected cliReady status running stopped pairedAgents noAgents agentName addAgent revoke revokeConfirm authorizedFolders noFolders addFolder remove removeConfirm pairingReady pairingHint copyConfig copySuccess diagnostics directHint error close"],
  ["about", "title subtitle contact website close"],
  ["legalConsent", "title body checkboxPrefix checkboxAnd checkboxSuffix accept decline needCheckbox"],
  ["updates", "channel.direct channel.appStore channel.dev appStoreHint directUnavailableHint devHint currentVersionBuild currentVersionBuildValue downloadSkill check checking available none install installing restartHint error notice noticeTitle toastTitle toastBody view viewDetails later close dialogTitle dialogSubtitle noReleaseNotes releasePage installAndRestart openDownload updating installIntro phaseDownloading phaseRestarting phaseDownload phaseVerify phaseInstall phaseRestart installError legalConsentPrefix legalConsentAnd legalConsentSuffix"],
  ["toolbar", "openFolder openFile parentFolder history sort collapseSidebar expandSidebar resizeSidebar zoomOut zoomIn fit actualSize fullscreen exitFullscreen pinCurrentView center pan rotate flipHorizontal flipVertical saveTransform saveTransformDisabled saveTransformSaving saveTransformSymlinkUnavailable playbackManual playbackAuto playbackLoop playbackStart playbackPause playbackUnavailable prevSingle nextSingle prevCompare nextCompare prevCompareDirectory nextCompareDirectory"],
  ["transform", "saveSuccess saveError saveSymlinkTargetUnavailable saveSymlinkConfirm"],
  ["navigation", "firstImage lastImage"],
  ["compare", "scopeCurrentTooltip scopeRecursiveTooltip scanLimitToast selectA selectB historyA historyB clearA clearB pinA pinB placeholderA placeholderB mode mode.sideBySide mode.difference mode.overlay pageMode page.sync page.aOnly page.bOnly similarity similarityEmpty rgbEmpty loadingDiff loadingOverlay openInSingle openInMulti fullscreenA fullscreenB pageMode.sync pageMode.aOnly pageMode.bOnly"],
  ["search", "placeholder"],
  ["history", "empty clear"],
  ["sort", "natural name modified size"],
  ["empty", "dropToOpen folderOrImageHint"],
  ["single", "emptyTitle noImagesInFolder emptyHint page openInMulti openAsCompareA openAsCompareB items filteredItems modified openDirectoryMenu openFolderFirst closeDirectory noSubfolders directoryAccessDenied directoryLoadFailed authorizeDirectory loadFailed unreadable undecodable"],
  ["playback", "mode manual auto loop interval seconds manualHint autoHint loopHint"],
  ["multi", "addLocal replaceLocal remove clear clearConfirm cancel confirm loading loadFailed localLoadFailed limitToast syncPanToast pickPixelToast emptyTitle emptyHint count zoomOutAll zoomInAll fitAll actualAll centerAll fullscreenAll syncPan pickPixel modeRequiresImages tileControls pinCurrent fullscreenCurrent pickFailed"],
  ["pin", "controls window inspect opacity close errorMissing errorCreate errorNoVisibleContent"],
  ["info", "title copyPath path fileSize dimensions fileType colorSpace modified created"],
  ["loupe", "coords"],
  ["compareInfo", "title rms normalizedSize sizeA sizeB sizeDiff basis"],
];
const EXPECTED_KEYS = GROUPS.flatMap(([area, names]) => names.split(' ').map((name) => `${area}.${name}`));

const placeholders = (text: string) => (text.match(/{[a-zA-Z]+}/g) ?? []).sort();

describe('dictionary', () => {
  it('holds every key in order in all three tables', () => {
    expect(EXPECTED_KEYS).toHaveLength(314);
    expect(Object.keys(dictionary.en)).toEqual(EXPECTED_KEYS);
    expect(Object.keys(dictionary['zh-Hans'])).toEqual(EXPECTED_KEYS);
    expect(Object.keys(dictionary['zh-Hant'])).toEqual(EXPECTED_KEYS.filter((key) => key !== 'updates.openDownload'));
  });

  it('has no empty text and keeps the English placeholders in Chinese', () => {
    for (const [name, table] of Object.entries(dictionary)) {
      for (const [key, text] of Object.entries(table)) {
        expect(text.trim(), `${name} ${key}`).not.toBe('');
        expect(placeholders(text), `${name} ${key}`).toEqual(placeholders(dictionary.en[key as keyof typeof dictionary.en] ?? ""));
      }
    }
  });

  it('writes Chinese punctuation full width', () => {
    for (const name of ['zh-Hans', 'zh-Hant'] as const) {
      for (const [key, text] of Object.entries(dictionary[name])) {
        // Half-width punctuation right after a Chinese character.
        expect(text, `${name} ${key}`).not.toMatch(/[\u4e00-\u9fff][,.:;?!()]/);
      }
    }
  });
});

describe('translate', () => {
  it.each([
    ['en', 'single.filteredItems', { shown: 3, total: 10 }, '3/10 items'],
    ['en', 'multi.count', undefined, '{current}/{max}'],
    ['en', 'no.such.key', undefined, 'no.such.key'],
    ['zh-Hant', 'updates.openDownload', undefined, 'Open Download Page'],
    ['zh-Hant', 'settings.autoPinToastPaused', undefined, '自動釘圖已暫停'],
    ['fr', 'tabs.single', undefined, 'Browse'],
    ['en', 'updates.available', { version: '{current}', current: '1.3.5' }, 'Version 1.3.5 is available. Current version: 1.3.5.'],
    ['en', 'playback.seconds', { seconds: 2, unused: 'x' }, '2s'],
  ] as const)('%s %s', (locale, key, values, expected) => {
    expect(translate(locale, key, values)).toBe(expected);
  });
});

describe('detectSystemLocale', () => {
  afterEach(() => vi.restoreAllMocks());

  function prefer(languages: string[], language = languages[0] ?? '') {
    vi.spyOn(navigator, 'languages', 'get').mockReturnValue(languages);
    vi.spyOn(navigator, 'language', 'get').mockReturnValue(language);
  }

  it.each([
    [['en-US', 'zh-CN'], 'zh-Hans'],
    [['zh-HK'], 'zh-Hant'],
    [['zh'], 'zh-Hans'],
    [['ja-JP', 'fr-FR'], 'en'],
    [['en', 'zh-Hant'], 'zh-Hant'],
    [['en-tw'], 'zh-Hant'],
    [['en-sg'], 'zh-Hans'],
    [['zh-Hant-TW'], 'zh-Hant'],
  ])('%j gives %s', (languages, expected) => {
    prefer(languages);
    expect(detectSystemLocale()).toBe(expected);
  });

  it('falls back to the single preferred language', () => {
    prefer([], 'zh-TW');
    expect(detectSystemLocale()).toBe('zh-Hant');
  });

  it('follows the setting and the system without reload', () => {
    prefer(['zh-CN']);
    setLanguageMode('system');
    const seen: string[] = [];
    const stop = t.subscribe((translateNow) => seen.push(translateNow('tabs.single')));
    setLanguageMode('en');
    setLanguageMode('system');
    prefer(['zh-TW']);
    window.dispatchEvent(new Event('languagechange'));
    stop();
    expect(seen).toEqual(['浏览', 'Browse', '浏览', '瀏覽']);
  });
});
