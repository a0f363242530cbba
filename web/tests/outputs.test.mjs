// SPDX-License-Identifier: GPL-3.0-or-later
// The page does what the command line does: the sample face imported and both series built in
// the page give every file byte for byte as `vistrel` writes it with the same settings, the same
// warnings and errors in the same words, the views one at a time with the report's figures, and
// the maze walked on the in-page Spectrum as the maze's own start views draw it.
import assert from 'node:assert/strict';
import { copyFileSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { open_site } from './browser.mjs';
import { and_wait, download, fresh_folder, frames_pass, ink_of, maze_start_view, messages_of, run_vistrel, sample_face, sample_map, unzip, walk } from './support.mjs';

// The bytes that a listing's DEFB lines define, as its last line tells them.
function listing_bytes(file) {
    return readFileSync(file, 'latin1').trimEnd().split('\n').pop().match(/(\d+)/)[1];
}

// The files of the views that carry their masks with --masks, and the listings' masks files.
const masked_files = ['views.asm', 'views.c', 'views.h', 'views.bin', 'views.sym', 'sheet.png'];

let site, page, reference, masked;
before(async () => {
    // What the command line writes, in one folder, with the page's defaults; and with masks.
    reference = fresh_folder();
    run_vistrel(reference, ['--decimal-separator', '.', 'import', sample_face, 'series90', 'series45',
        'snapshot', 'views.z80', 'snapshot', 'views.sna', 'snapshot', 'views.tap', 'compile', 'views.asm',
        'export', 'views.c', 'export', 'views.bin', 'export', 'views/', 'sheet', 'sheet.png']);
    masked = fresh_folder();
    run_vistrel(masked, ['--decimal-separator', '.', '--masks', 'import', sample_face, 'series90', 'series45',
        'compile', 'views.asm', 'export', 'views.c', 'export', 'views.bin', 'export', 'views/', 'sheet', 'sheet.png']);
    writeFileSync(join(reference, 'maze.txt'), readFileSync(sample_map));
    for (const kind of ['z80', 'sna', 'tap', 'asm', 'png']) run_vistrel(reference, ['maze', 'maze.txt', `maze.${kind}`]);
    site = await open_site({ locale: 'en-US' });
    page = site.page;
    await site.load();
});
after(async () => {
    await site?.close();
});

test('imports_the_sample_face_with_the_command_lines_warning_and_the_face_size_in_the_size_boxes', async () => {
    await and_wait(page, () => page.getByLabel('Load a face from a BMP file').setInputFiles(sample_face));
    assert.equal(await page.locator('#preview').getAttribute('data-shown'), 'all');
    assert.deepEqual(await page.locator('#warnings-list li').allTextContents(),
        ['view SOURCE lists 380 sprites; its count does not fit one byte']);
    assert.equal(await page.locator('#status').textContent(),
        `Views: 1, bytes in the listing: ${listing_bytes(join(reference, 'source.txt'))}`);
    assert.equal(await page.getByLabel('Face width in the file:').inputValue(), '176');
    assert.equal(await page.locator('#error').isHidden(), true);
});

test('builds_both_series_with_a_progress_bar_and_shows_each_view_with_the_reports_figures', async () => {
    await and_wait(page, () => page.getByRole('button', { name: '90 degree perspective' }).click());
    await and_wait(page, () => page.getByRole('button', { name: '45 degree perspective' }).click());
    // The bar counts the views built, the status line too; the listing holds those that draw.
    const [done, views] = (await page.locator('#progress').getAttribute('data-shown')).split('/');
    assert.equal(done, views);
    assert.equal(await page.locator('#status').textContent(),
        `Views: ${views}, bytes in the listing: ${listing_bytes(join(reference, 'sprites45.txt'))}`);
    // Each view alone tells what the report tells of it, or that it draws nothing.
    const report = new Map(run_vistrel(reference, ['report', 'sprites45.txt']).split('\n').slice(2)
        .map((line) => line.trim().split(/\s+/)).map((fields) => [fields[0], fields]));
    for (let n = 1; n <= 3; ++n) {
        await page.getByRole('button', { name: 'Next view' }).click();
        await page.waitForFunction((shown) => document.querySelector('#preview').dataset.shown === shown, String(n));
        const status = await page.locator('#status').textContent();
        const label = status.split(' ')[0];
        const listed = report.get(label);
        assert.equal(status, listed
            ? `${label} — view ${n} of ${views}: sprites: ${listed[1]}, bytes: ${listed[2]}, LD T-states: ${listed[3]} (${listed[4].replace('%', '')}% of a frame)`
            : `${label} — view ${n} of ${views}: draws nothing and is not in the listing`);
    }
    await page.getByRole('button', { name: 'Every view of the last command together' }).click();
    await page.waitForFunction(() => document.querySelector('#preview').dataset.shown === 'all');
    // Before the first view comes the last.
    await page.getByRole('button', { name: 'Previous view' }).click();
    await page.waitForFunction((last) => document.querySelector('#preview').dataset.shown === last, views);
    await page.getByRole('button', { name: 'Every view of the last command together' }).click();
    await page.waitForFunction(() => document.querySelector('#preview').dataset.shown === 'all');
});

test('offers_every_file_byte_for_byte_as_the_command_line_writes_it', async () => {
    const files = ['original.txt', 'source.txt', 'sprites90.txt', 'sprites45.txt', 'views.z80', 'views.sna', 'views.tap',
        'views.asm', 'views.c', 'views.h', 'views.bin', 'views.sym', 'sheet.png',
        'maze.z80', 'maze.sna', 'maze.tap', 'maze.asm', 'maze.png'];
    for (const name of files) {
        const bytes = await download(page, name);
        assert.ok(bytes.equals(readFileSync(join(reference, name))), `${name} differs from the command line's`);
    }
    const screens = unzip(await download(page, 'views.zip'));
    const expected = readdirSync(join(reference, 'views')).sort();
    assert.deepEqual(Object.keys(screens), expected.map((name) => `views/${name}`));
    for (const name of expected)
        assert.ok(screens[`views/${name}`].equals(readFileSync(join(reference, 'views', name))), `views/${name}`);
});

test('ticks_the_masks_and_offers_the_files_of_the_views_with_their_masks_as_the_command_line_writes_them', async () => {
    const masks = page.getByLabel('Sprite masks', { exact: true });
    assert.equal(await masks.getAttribute('type'), 'checkbox');
    assert.equal(await masks.isChecked(), false);
    await masks.check();
    // The listings were written without masks: the export refuses them as the command line does.
    const unmasked = fresh_folder();
    for (const file of ['original.txt', 'source.txt', 'sprites90.txt', 'sprites45.txt']) copyFileSync(join(reference, file), join(unmasked, file));
    const said = messages_of(unmasked, ['--masks', 'export', 'views.bin']);
    assert.match(said.failure, /^vistrel: export: source\.txt has no masks beside it/);
    await and_wait(page, () => page.getByRole('button', { name: 'views.bin', exact: true }).click());
    assert.equal(await page.locator('#error').textContent(), said.failure);
    // The series again, with their masks: every file that carries them is the command line's.
    await and_wait(page, () => page.getByRole('button', { name: 'Source face' }).click());
    await and_wait(page, () => page.getByRole('button', { name: '90 degree perspective' }).click());
    await and_wait(page, () => page.getByRole('button', { name: '45 degree perspective' }).click());
    for (const name of masked_files)
        assert.ok((await download(page, name)).equals(readFileSync(join(masked, name))), `${name} with masks differs from the command line's`);
    const screens = unzip(await download(page, 'views.zip'));
    const expected = readdirSync(join(masked, 'views')).sort();
    assert.ok(expected.some((name) => name.endsWith('.mask.scr')), expected.join(' '));
    assert.deepEqual(Object.keys(screens).sort(), expected.map((name) => `views/${name}`));
    for (const name of expected)
        assert.ok(screens[`views/${name}`].equals(readFileSync(join(masked, 'views', name))), `views/${name}`);
    // Unticked, the files are those without masks again.
    await masks.uncheck();
    assert.ok((await download(page, 'views.bin')).equals(readFileSync(join(reference, 'views.bin'))));
});

test('stops_a_long_series_and_keeps_the_listing_before_as_it_was', async () => {
    await page.getByLabel('Depth levels:').fill('3000');
    await page.getByLabel('Width levels:').fill('30');
    await and_wait(page, async () => {
        await page.getByRole('button', { name: '90 degree perspective' }).click();
        await page.waitForFunction(() => !document.querySelector('#progress').hidden);
        await page.getByRole('button', { name: 'Cancel' }).click();
    });
    assert.equal(await page.locator('#status').textContent(), 'Cancelled: the listing before is left as it was');
    await page.getByLabel('Depth levels:').fill('5');
    await page.getByLabel('Width levels:').fill('2');
    assert.ok((await download(page, 'sprites90.txt')).equals(readFileSync(join(reference, 'sprites90.txt'))));
    assert.ok((await download(page, 'original.txt')).equals(readFileSync(join(reference, 'original.txt'))));
});

test('shows_the_t_state_table_as_the_command_line_prints_it', async () => {
    await and_wait(page, () => page.getByRole('button', { name: 'T-state table' }).click());
    assert.equal(await page.locator('#report').textContent(), run_vistrel(reference, ['report']));
});

test('says_what_the_command_line_says_of_a_text_that_does_not_convert_and_of_a_map_that_does_not_hold', async () => {
    const depth = page.getByLabel('Depth levels:');
    await depth.fill('1O');
    await and_wait(page, () => page.getByRole('button', { name: '90 degree perspective' }).click());
    assert.equal(await page.locator('#error').textContent(), "vistrel: series90: --depth-levels: '1O' is not a valid integer value.");
    await depth.fill('5');

    const map = page.getByLabel('Maze map', { exact: true });
    const sample = readFileSync(sample_map, 'utf8');
    await map.fill(sample.replace('#....#', '#..!.#'));
    writeFileSync(join(reference, 'broken.txt'), sample.replace('#....#', '#..!.#'));
    let said = '';
    try {
        run_vistrel(fresh_folder(), ['maze', join(reference, 'broken.txt'), 'broken.png']);
    } catch (failure) {
        said = failure.stderr.split('\n')[0].replace(join(reference, 'broken.txt'), 'maze.txt');
    }
    assert.match(said, /^vistrel: maze: maze\.txt: line 2, column 4: '!' is not a map cell/);
    await page.waitForFunction((text) => document.querySelector('#map-error').textContent === text, said);
    await map.fill(sample);
    await page.waitForFunction(() => document.querySelector('#map-error').hidden);
});

test('walks_the_maze_of_the_map_in_the_editor_on_the_in_page_spectrum', async () => {
    await and_wait(page, () => page.getByRole('button', { name: 'Walk the maze' }).click());
    await frames_pass(page, 10);
    const screen = { canvas: '#spectrum-screen', left: 32, top: 32, width: 256, height: 192 };
    const sample = readFileSync(sample_map, 'utf8');
    const folder = fresh_folder();
    run_vistrel(folder, ['import', sample_face]);
    assert.equal(await ink_of(page, screen), await ink_of(page, { png: maze_start_view(folder, sample), width: 256, height: 192 }));
    const keys = ['q', 'q', 'q', 'p', 'q', 'a', 'o', 'o'];
    for (const key of keys) {
        await page.keyboard.press(key);  // the screen has the focus after the walk starts
        await frames_pass(page, 12);
    }
    const reached = walk(sample, keys);
    await frames_pass(page, 5);
    assert.equal(await ink_of(page, screen), await ink_of(page, { png: maze_start_view(folder, reached.text), width: 256, height: 192 }),
        `the view at row ${reached.row + 1}, column ${reached.column + 1}, facing ${reached.facing}`);
    assert.deepEqual(site.problems, []);
});

test('writes_the_same_listing_in_russian_where_the_depth_coefficient_has_a_decimal_comma', async () => {
    const russian = await open_site({ locale: 'ru-RU' });
    try {
        await russian.load();
        const page = russian.page;
        assert.equal(await page.getByLabel('Коэффициент глубины:').inputValue(), '0,007');
        await and_wait(page, () => page.getByLabel('Загрузить грань из bmp-файла').setInputFiles(sample_face));
        await and_wait(page, () => page.getByRole('button', { name: 'Перспектива 90 градусов' }).click());
        assert.equal(await page.locator('#error').isHidden(), true);
        assert.match(await page.locator('#status').textContent(), /^Видов \d+, байт в листинге \d+$/);
        const folder = fresh_folder();
        run_vistrel(folder, ['--decimal-separator', ',', 'import', sample_face, 'series90']);
        assert.ok((await download(page, 'sprites90.txt')).equals(readFileSync(join(folder, 'sprites90.txt'))));
        assert.deepEqual(russian.problems, []);
    } finally {
        await russian.close();
    }
});

test('imports_a_face_dropped_onto_the_page', async () => {
    const dropped = await open_site({ locale: 'en-US' });
    try {
        await dropped.load();
        const bytes = [...readFileSync(sample_face)];
        await and_wait(dropped.page, () => dropped.page.evaluate((bytes) => {
            const transfer = new DataTransfer();
            transfer.items.add(new File([new Uint8Array(bytes)], 'brick_wall.bmp', { type: 'image/bmp' }));
            document.querySelector('#preview').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        }, bytes));
        assert.deepEqual(await dropped.page.locator('#warnings-list li').allTextContents(),
            ['view SOURCE lists 380 sprites; its count does not fit one byte']);
        assert.ok((await download(dropped.page, 'original.txt')).equals(readFileSync(join(reference, 'original.txt'))));
    } finally {
        await dropped.close();
    }
});
