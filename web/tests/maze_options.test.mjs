// SPDX-License-Identifier: GPL-3.0-or-later
// The page with the command line's options beyond the window's controls: faces of every picture
// format that the import reads, and a maze of two faces in colour with floor lines, built from
// the maze's option fields (a field per face that the map uses), whose files are byte for byte
// the command line's (and with floor lines too), whose walk on the in-page Spectrum shows what
// the maze's pictures of the cells reached show, and whose warnings and errors are worded as the
// command line words them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { open_site, vistrel } from './browser.mjs';
import { aseprite_file, png_file } from './pictures.mjs';
import { and_wait, colours_of, download, first_difference, fresh_folder, frames_pass, messages_of, run_vistrel, sample_map, walk } from './support.mjs';

// Faces of the face size, 176: a grid of bricks, and a door that leaves paper at its sides (so
// that its walls stand apart, which the maze warns of).
const size = 176;
const grid = (x, y) => (x % 44 < 11 || y % 44 < 11 ? [0, 0, 0] : [255, 255, 255]);
const door = (x, y) => (x >= 22 && x < 154 && (y < 11 || x % 22 < 6 || y >= 165) ? [0, 0, 0] : [255, 255, 255]);

// The sample map with walls of face 2 beside the corridor from the start: the first at line 11.
const sample = readFileSync(sample_map, 'utf8');
const two_faces = sample.split('\n').map((line, k) =>
    k === 10 ? `2${line.slice(1)}` : k === 11 || k === 12 ? `${line.slice(0, 2)}2${line.slice(3)}` : line).join('\n');

// The maze's options as the page's fields are set below. Two faces in two colours fit the 48K in
// 2 depth levels, with floor lines in 1.
const maze_options = ['--wall', '2=door.aseprite', '--wall-attribute', '1=14', '--wall-attribute', '2=49', '--open-attribute', '0'];
const with_lines = ['--depth-levels', '1', ...maze_options, '--floor', 'lines'];
const maze_files = ['maze.z80', 'maze.sna', 'maze.tap', 'maze.asm', 'maze.png'];
const screen = { canvas: '#spectrum-screen', left: 32, top: 32, width: 256, height: 192 };

// The formats that the import's help lists: "load a face from a .bmp, .png, ... file".
function import_formats() {
    const help = execFileSync(vistrel, ['--help'], { encoding: 'utf8' });
    return help.match(/^\s+import FILE\s+load a face from an? (.*?) file/m)[1].split(/, | or /);
}

let site, page, reference, faces;
before(async () => {
    faces = fresh_folder();
    writeFileSync(join(faces, 'grid.png'), png_file(size, size, grid));
    writeFileSync(join(faces, 'door.aseprite'), aseprite_file(size, size, door));
    reference = fresh_folder();
    writeFileSync(join(reference, 'grid.png'), readFileSync(join(faces, 'grid.png')));
    writeFileSync(join(reference, 'door.aseprite'), readFileSync(join(faces, 'door.aseprite')));
    writeFileSync(join(reference, 'maze.txt'), two_faces);
    run_vistrel(reference, ['--decimal-separator', '.', 'import', 'door.aseprite']);
    for (const file of ['original.txt', 'source.txt']) writeFileSync(join(faces, `door-${file}`), readFileSync(join(reference, file)));
    run_vistrel(reference, ['--decimal-separator', '.', 'import', 'grid.png']);
    mkdirSync(join(reference, 'lines'));
    for (const file of maze_files) {
        run_vistrel(reference, ['--depth-levels', '2', ...maze_options, 'maze', 'maze.txt', file]);
        run_vistrel(reference, [...with_lines, 'maze', 'maze.txt', `lines/${file}`]);
    }
    site = await open_site({ locale: 'en-US' });
    page = site.page;
    await site.load();
});
after(async () => {
    await site?.close();
});

// The warnings and the error of the maze's last command, as the page shows them.
async function maze_messages() {
    return {
        warnings: await page.locator('#maze-warnings-list li').allTextContents(),
        failure: (await page.locator('#maze-error').isHidden()) ? '' : await page.locator('#maze-error').textContent(),
    };
}

test('imports_an_aseprite_face_dropped_onto_the_page_as_the_command_line_imports_it', async () => {
    const bytes = [...readFileSync(join(faces, 'door.aseprite'))];
    await and_wait(page, () => page.evaluate((bytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], 'door.aseprite'));
        document.querySelector('#preview').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes));
    assert.equal(await page.locator('#error').isHidden(), true);
    for (const file of ['original.txt', 'source.txt'])
        assert.ok((await download(page, file)).equals(readFileSync(join(faces, `door-${file}`))), file);
});

test('imports_a_png_face_from_the_input_that_takes_every_format_of_the_import', async () => {
    const formats = import_formats();
    const input = page.getByLabel('Load a face from a BMP file');
    assert.deepEqual((await input.getAttribute('accept')).split(','), formats);
    assert.ok(formats.includes('.png') && formats.includes('.aseprite'), formats.join(' '));
    await and_wait(page, () => input.setInputFiles(join(reference, 'grid.png')));
    const said = messages_of(fresh_folder(), ['import', join(reference, 'grid.png')]);
    assert.deepEqual(await page.locator('#warnings-list li').allTextContents(), said.warnings);
    for (const file of ['original.txt', 'source.txt'])
        assert.ok((await download(page, file)).equals(readFileSync(join(reference, file))), file);
});

test('offers_a_field_per_face_that_the_map_uses_and_refuses_a_face_without_a_picture_as_the_command_line_does', async () => {
    // The sample map uses face 1 alone.
    const face_1 = page.getByLabel('Picture of wall face 1:', { exact: true });
    assert.equal(await face_1.getAttribute('type'), 'file');
    assert.deepEqual((await face_1.getAttribute('accept')).split(','), import_formats());
    assert.equal(await page.getByLabel('Picture of wall face 2:', { exact: true }).count(), 0);
    await page.getByLabel('Maze map', { exact: true }).fill(two_faces);
    const said = messages_of(fresh_folder(), ['maze', join(reference, 'maze.txt'), 'maze.png']);
    assert.equal(said.failure, `vistrel: maze: ${join(reference, 'maze.txt')}: line 11, column 1: '2' is a wall of face 2, which no --wall 2=FILE gives.`);
    const expected = said.failure.replace(join(reference, 'maze.txt'), 'maze.txt');
    await page.waitForFunction((text) => document.querySelector('#map-error').textContent === text, expected);
    // The picture of face 2 given, the map holds.
    assert.equal(await page.getByLabel('Attribute of wall face 2:').inputValue(), '56');
    await page.getByLabel('Picture of wall face 2:', { exact: true }).setInputFiles(join(faces, 'door.aseprite'));
    await page.waitForFunction(() => document.querySelector('#map-error').hidden);
    assert.match(await page.locator('.file-field').filter({ has: page.getByLabel('Picture of wall face 2:', { exact: true }) }).textContent(), /door\.aseprite/);
});

test('shows_each_attribute_with_its_spectrum_colours', async () => {
    const cases = [
        ['Attribute of wall face 1:', '199', 'ink white, paper black, bright, flashing', 'rgb(0, 0, 0)', 'rgb(255, 255, 255)'],
        ['Attribute of wall face 1:', '14', 'ink yellow, paper blue', 'rgb(0, 0, 215)', 'rgb(215, 215, 0)'],
        ['Attribute of wall face 2:', '49', 'ink blue, paper yellow', 'rgb(215, 215, 0)', 'rgb(0, 0, 215)'],
        ['Attribute where no wall shows:', '0', 'ink black, paper black', 'rgb(0, 0, 0)', 'rgb(0, 0, 0)'],
    ];
    assert.equal(await page.locator('.attribute-field output').first().textContent(), 'ink black, paper white');
    for (const [caption, value, words, paper, ink] of cases) {
        await page.getByLabel(caption, { exact: true }).fill(value);
        const field = page.locator('.attribute-field').filter({ has: page.getByLabel(caption, { exact: true }) });
        assert.equal(await field.locator('output').textContent(), words, `${caption} ${value}`);
        assert.equal(await field.locator('.attribute-swatch').evaluate((e) => getComputedStyle(e).backgroundColor), paper);
        assert.equal(await field.locator('.attribute-ink').evaluate((e) => getComputedStyle(e).backgroundColor), ink);
    }
});

test('says_what_the_command_line_says_of_a_maze_that_does_not_fit_and_of_one_that_builds_no_view', async () => {
    for (const depth of ['5', '0']) {
        await page.getByLabel('Depth levels:').fill(depth);
        await and_wait(page, () => page.getByRole('button', { name: 'Walk the maze' }).click());
        const said = messages_of(reference, ['--depth-levels', depth, ...maze_options, 'maze', 'maze.txt', 'walk.z80']);
        assert.deepEqual(await maze_messages(), { warnings: said.warnings, failure: said.failure }, `depth levels ${depth}`);
        assert.ok(said.warnings.includes('wall face 2 (door.aseprite) is 132 units wide, less than the face width of 176: its walls stand apart'));
    }
    assert.match((await maze_messages()).warnings.join('\n'), /^maze builds no view \(depth levels 0\)$/m);
    await page.getByLabel('Depth levels:').fill('2');
});

test('offers_the_files_of_the_maze_of_two_faces_in_colour_byte_for_byte_as_the_command_line_writes_them', async () => {
    for (const name of maze_files) {
        const bytes = await download(page, name);
        assert.ok(bytes.equals(readFileSync(join(reference, name))), `${name} differs from the command line's`);
    }
    const said = messages_of(reference, ['--depth-levels', '2', ...maze_options, 'maze', 'maze.txt', 'maze.png']);
    assert.deepEqual(await maze_messages(), { warnings: said.warnings, failure: '' });

    // With the floor's lines, in a depth level.
    assert.equal(await page.getByLabel('Floor and ceiling:').inputValue(), 'none');
    await page.getByLabel('Floor and ceiling:').selectOption('lines');
    await page.getByLabel('Depth levels:').fill('1');
    for (const name of maze_files) {
        const bytes = await download(page, name);
        assert.ok(bytes.equals(readFileSync(join(reference, 'lines', name))), `${name} with floor lines differs from the command line's`);
    }
    await page.getByLabel('Floor and ceiling:').selectOption('none');
    await page.getByLabel('Depth levels:').fill('2');
});

test('walks_the_maze_of_two_faces_in_colour_as_the_mazes_pictures_of_the_cells_reached_show_it', async () => {
    const view_of = (map_text) => {
        writeFileSync(join(reference, 'reached.txt'), map_text);
        run_vistrel(reference, ['--depth-levels', '2', ...maze_options, 'maze', 'reached.txt', 'reached.png']);
        return readFileSync(join(reference, 'reached.png'));
    };
    const picture = (png) => colours_of(page, { png, width: 256, height: 192 });
    await and_wait(page, () => page.getByRole('button', { name: 'Walk the maze' }).click());
    await frames_pass(page, 10);
    assert.equal(first_difference(await colours_of(page, screen), await picture(view_of(two_faces)), 256), null, 'the start view');
    // Two steps, a turn right, a step, a turn left and a step back into a wall of face 2.
    const keys = ['q', 'q', 'p', 'q', 'o', 'a'];
    for (const key of keys) {
        await page.keyboard.press(key);
        await frames_pass(page, 20);
    }
    const reached = walk(two_faces, keys);
    assert.deepEqual([reached.row, reached.column, reached.facing], [10, 2, '^']);
    await frames_pass(page, 5);
    assert.equal(first_difference(await colours_of(page, screen), await picture(view_of(reached.text)), 256), null,
        `the view at row ${reached.row + 1}, column ${reached.column + 1}, facing ${reached.facing}`);
    assert.deepEqual(site.problems, []);
});

test('puts_walls_of_the_face_chosen_and_the_map_characters_typed_on_a_cell', async () => {
    const text = page.getByLabel('Maze map', { exact: true });
    await text.fill('#####\n#^..#\n#####\n');
    await page.getByLabel('Wall face', { exact: true }).selectOption({ label: 'face 3' });
    assert.equal(await page.getByLabel('Wall', { exact: true }).isChecked(), true);
    await page.getByRole('gridcell', { name: 'row 2, cell 3: open' }).click();
    assert.equal(await text.inputValue(), '#####\n#^3.#\n#####\n');
    // A digit typed on a cell walls it with that face; the arrows move to the next cell.
    await page.getByRole('gridcell', { name: 'row 2, cell 3: wall 3' }).press('ArrowRight');
    await page.keyboard.press('4');
    assert.equal(await text.inputValue(), '#####\n#^34#\n#####\n');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('.');
    assert.equal(await text.inputValue(), '###.#\n#^34#\n#####\n');
    // Faces 3 and 4 are offered now, and the map waits for their pictures.
    for (const face of ['3', '4']) assert.equal(await page.getByLabel(`Picture of wall face ${face}:`, { exact: true }).count(), 1, face);
    await page.waitForFunction(() => /'3' is a wall of face 3, which no --wall 3=FILE gives\.$/.test(document.querySelector('#map-error').textContent));
    await text.fill(sample);
    await page.waitForFunction(() => document.querySelector('#map-error').hidden);
    assert.equal(await page.getByLabel('Picture of wall face 3:', { exact: true }).count(), 0);
});
