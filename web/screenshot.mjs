// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the page for the README, in Debian's chromium over the built site
// ($VISTREL_SITE; playwright-core from $VISTREL_NODE_MODULES): the sample face imported, the
// straight series built, and a few steps into the maze, in red on yellow, on the in-page
// Spectrum.
//
//   node web/screenshot.mjs OUT.png
import { open_site } from './tests/browser.mjs';

const out = process.argv[2];
if (!out) {
    console.error('usage: screenshot.mjs OUT.png');
    process.exit(2);
}
const site = await open_site({ locale: 'en-US' });
const page = site.page;
await page.setViewportSize({ width: 1280, height: 1000 });
await site.load();
const done = async (act) => {
    const runs = +((await page.locator('body').getAttribute('data-runs')) ?? 0);
    await act();
    await page.waitForFunction((before) => +document.body.dataset.runs > before, runs);
};
await done(() => page.getByRole('button', { name: 'Take the sample face' }).click());
await done(() => page.getByRole('button', { name: '90 degree perspective' }).click());
await page.getByLabel('Attribute of wall face 1:', { exact: true }).fill('50');
await page.getByLabel('Attribute where no wall shows:', { exact: true }).fill('0');
await done(() => page.getByRole('button', { name: 'Walk the maze' }).click());
for (const key of ['q']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(400);
}
await page.locator('#spectrum-screen').blur();
await page.screenshot({ path: out, fullPage: true });
await site.close();
console.log(`screenshot: ${out}`);
