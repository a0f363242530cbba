// SPDX-License-Identifier: GPL-3.0-or-later
// The page as a user sees it: the window's controls with its captions and defaults in either
// language, the map editor, and the in-page Spectrum walking a maze that the command line wrote.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { open_site } from './browser.mjs';
import { fresh_folder, frames_pass, help_defaults, ink_of, maze_start_view, run_vistrel, sample_face, sample_map, walk } from './support.mjs';

// The window's English captions, and the option that sets each control.
const text_fields = [
    ['Face width in the file:', '--file-width'],
    ['Face height in the file:', '--file-height'],
    ['Wanted face width:', '--face-width'],
    ['Wanted face height:', '--face-height'],
    ['Depth levels:', '--depth-levels'],
    ['Width levels:', '--width-levels'],
    ['Depth coefficient:', '--depth-coefficient'],
    ['Offset along Z:', '--offset-z'],
    ['Offset along X:', '--offset-x'],
    ['Offset along Y:', '--offset-y'],
];
const sliders = [['R', '--threshold-r'], ['G', '--threshold-g'], ['B', '--threshold-b']];
const face_kinds = [['Front faces', 'front'], ['Side faces', 'side'], ['Top faces', 'top'], ['Bottom faces', 'bottom']];
const unticked = [
    'Reduce sprites symmetric about the Y axis',
    'Reduce sprites symmetric about the X axis',
    'Reduce sprites symmetric about the X and Y axes',
    'Include the attribute byte in sprites',
    'Invert the picture bytes',
    'Sprite columns from 0',
    'Sprite rows from 0',
    'Show the character cell grid',
];

let english, russian;
before(async () => {
    english = await open_site({ locale: 'en-US' });
    await english.load();
    russian = await open_site({ locale: 'ru-RU' });
    await russian.load();
});
after(async () => {
    await english?.close();
    await russian?.close();
});

test('shows_the_windows_controls_with_its_english_captions_and_the_command_lines_defaults', async () => {
    const page = english.page;
    const defaults = help_defaults();
    for (const [caption, option] of [...text_fields, ...sliders]) {
        assert.ok(defaults[option], `--help gives no default of ${option}`);
        assert.equal(await page.getByLabel(caption, { exact: true }).inputValue(), defaults[option], caption);
    }
    const ticked = defaults['--faces'].split(',');
    for (const [caption, kind] of face_kinds)
        assert.equal(await page.getByLabel(caption, { exact: true }).isChecked(), ticked.includes(kind), caption);
    for (const caption of unticked) assert.equal(await page.getByLabel(caption, { exact: true }).isChecked(), false, caption);
    for (const caption of ['Source face', '90 degree perspective', '45 degree perspective', 'Walk the maze'])
        assert.equal(await page.getByRole('button', { name: caption, exact: true }).count(), 1, caption);
    assert.equal(await page.getByLabel('Load a face from a BMP file').getAttribute('type'), 'file');
    assert.equal(await page.getByRole('img', { name: 'Spectrum screen' }).count(), 1);
    assert.deepEqual(english.problems, []);
});

test('speaks_english_in_every_text_it_shows_under_an_english_browser', async () => {
    const shown = await english.page.evaluate(() => [
        document.body.innerText,
        ...[...document.querySelectorAll('[aria-label]')].map((e) => e.getAttribute('aria-label')),
    ].join('\n'));
    const russian_words = shown.match(/\S*[А-Яа-яЁё]+\S*/g) ?? [];
    assert.deepEqual(russian_words, []);
});

test('speaks_russian_with_the_windows_captions_under_a_russian_browser', async () => {
    const page = russian.page;
    assert.equal(await page.locator('html').getAttribute('lang'), 'ru');
    for (const [caption, value] of [['Уровней в глубину:', '5'], ['Коэффициент глубины:', '0,007'], ['Смещение по оси Z:', '90']])
        assert.equal(await page.getByLabel(caption, { exact: true }).inputValue(), value, caption);
    assert.equal(await page.getByLabel('Загрузить грань из bmp-файла').getAttribute('type'), 'file');
    assert.equal(await page.getByLabel('Боковые грани', { exact: true }).isChecked(), true);
    for (const caption of ['Исходная грань', 'Перспектива 90 градусов', 'Перспектива 45 градусов'])
        assert.equal(await page.getByRole('button', { name: caption, exact: true }).count(), 1, caption);
    assert.equal(await page.getByRole('img', { name: 'Экран Спектрума' }).count(), 1);
    // The maze's options, from the command table, in the window's language.
    assert.equal(await page.getByLabel('Картинка грани стены 1:', { exact: true }).getAttribute('type'), 'file');
    assert.equal(await page.getByLabel('Атрибут грани стены 1:', { exact: true }).inputValue(), '56');
    assert.equal(await page.getByLabel('Пол и потолок:', { exact: true }).inputValue(), 'none');
    assert.equal(await page.getByLabel('Маски спрайтов', { exact: true }).isChecked(), false);
});

test('opens_the_sample_map_in_the_grid_and_writes_the_grids_clicks_into_its_text', async () => {
    const page = english.page;
    const sample = readFileSync(sample_map, 'utf8');
    const text = page.getByLabel('Maze map', { exact: true });
    assert.equal(await text.inputValue(), sample);
    assert.equal(await page.locator('#map-grid [role="row"]').count(), 14);
    assert.equal(await page.locator('#map-grid [role="gridcell"]').count(), 14 * 14);
    assert.equal(await page.getByRole('gridcell', { name: 'row 13, cell 2: start, facing north' }).count(), 1);

    const cell = page.getByRole('gridcell', { name: 'row 2, cell 2: open' });
    await page.getByLabel('Wall', { exact: true }).check();
    await cell.click();
    const walled = sample.split('\n');
    walled[1] = '##' + walled[1].slice(2);
    assert.equal(await text.inputValue(), walled.join('\n'));

    await page.getByLabel('Open', { exact: true }).check();
    await page.getByRole('gridcell', { name: 'row 2, cell 2: wall' }).click();
    assert.equal(await text.inputValue(), sample);

    // The start moves to a cell, facing as before; a click on it turns it to the right.
    await page.getByLabel('Start (another click turns it)').check();
    await page.getByRole('gridcell', { name: 'row 2, cell 2: open' }).click();
    await page.getByRole('gridcell', { name: 'row 2, cell 2: start, facing north' }).click();
    const moved = sample.split('\n');
    moved[1] = '#>' + moved[1].slice(2);
    moved[12] = '#.' + moved[12].slice(2);
    assert.equal(await text.inputValue(), moved.join('\n'));

    // The text is the map: what is typed there shows in the grid.
    await text.fill('#####\n#^..#\n#####\n');
    assert.equal(await page.locator('#map-grid [role="gridcell"]').count(), 15);
    assert.equal(await page.getByLabel('Cells in a row:').inputValue(), '5');
    await page.getByLabel('Rows:').fill('4');
    await page.getByLabel('Rows:').dispatchEvent('change');
    assert.equal(await text.inputValue(), '#####\n#^..#\n#####\n#####\n');
    await text.fill(sample);
    await text.dispatchEvent('input');
});

test('walks_a_maze_that_the_command_line_wrote_on_the_in_page_spectrum_as_the_maze_draws_it', async () => {
    const page = english.page;
    const folder = fresh_folder();
    run_vistrel(folder, ['import', sample_face, 'maze', sample_map, 'walk.z80', 'maze', sample_map, 'walk.sna']);
    const screen = { canvas: '#spectrum-screen', left: 32, top: 32, width: 256, height: 192 };
    const sample = readFileSync(sample_map, 'utf8');

    for (const snapshot of ['walk.z80', 'walk.sna']) {
        await page.getByLabel('Load a snapshot into the Spectrum (.z80, .sna)').setInputFiles(join(folder, snapshot));
        await frames_pass(page, 10);
        const start_view = await ink_of(page, { png: maze_start_view(folder, sample), width: 256, height: 192 });
        assert.equal(await ink_of(page, screen), start_view, `${snapshot}: the start view`);
    }

    // Forward twice, a turn right, a step into the wall ahead, a step, a turn left and back.
    const keys = ['q', 'q', 'p', 'q', 'q', 'o', 'a'];
    for (const key of keys) {
        await page.locator('#spectrum-screen').press(key);
        await frames_pass(page, 12);
    }
    const reached = walk(sample, keys);
    const expected = await ink_of(page, { png: maze_start_view(folder, reached.text), width: 256, height: 192 });
    assert.notEqual(expected, await ink_of(page, { png: maze_start_view(folder, sample), width: 256, height: 192 }));
    await frames_pass(page, 5);
    assert.equal(await ink_of(page, screen), expected, `the view at row ${reached.row + 1}, column ${reached.column + 1}, facing ${reached.facing}`);

    // The touch keys press the same keys: a turn right and back.
    for (const name of ['Turn right (P)', 'Turn left (O)']) {
        const key = page.getByRole('button', { name });
        await key.dispatchEvent('pointerdown', { pointerId: 1 });
        await frames_pass(page, 2);
        await key.dispatchEvent('pointerup', { pointerId: 1 });
        await frames_pass(page, 12);
    }
    assert.equal(await ink_of(page, screen), expected, 'after a touch turn right and left');
});
