// SPDX-License-Identifier: GPL-3.0-or-later
// Fixtures of the browser tests: runs of the command line in a fresh folder, the maze walked
// by the rules of docs/maze.md, pictures read in the page, and the page's downloads and runs.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { source_dir, vistrel } from './browser.mjs';

export const sample_face = join(source_dir, 'examples/brick_wall.bmp');
export const sample_map = join(source_dir, 'examples/maze.txt');

export function fresh_folder() {
    return mkdtempSync(join(tmpdir(), 'vistrel-web-'));
}

// Runs `vistrel ARGUMENTS...` in `folder`; its standard output.
export function run_vistrel(folder, args) {
    return execFileSync(vistrel, ['--quiet', ...args], { cwd: folder, encoding: 'latin1', stdio: ['ignore', 'pipe', 'pipe'] });
}

// What `vistrel ARGUMENTS...` says in `folder`, as the page shows it: its exit status, its
// warnings (without "vistrel: warning: ") and its other lines of standard error.
export function messages_of(folder, args) {
    const run = spawnSync(vistrel, ['--quiet', ...args], { cwd: folder, encoding: 'utf8' });
    const lines = run.stderr.split('\n').filter((line) => line !== '');
    const warning = 'vistrel: warning: ';
    return {
        status: run.status,
        warnings: lines.filter((line) => line.startsWith(warning)).map((line) => line.slice(warning.length)),
        failure: lines.filter((line) => !line.startsWith(warning) && !line.startsWith('vistrel: hint: ')).join('\n'),
    };
}

// The defaults that `vistrel --help` gives the controls, by option: "--depth-levels TEXT
// depth levels (5)".
export function help_defaults() {
    const defaults = {};
    for (const line of execFileSync(vistrel, ['--help'], { encoding: 'utf8' }).split('\n')) {
        const option = line.match(/^\s+(--[\w-]+) (?:TEXT|N|LIST)\s+.*\(([^,)]+)[,)]/);
        if (option) defaults[option[1]] = option[2].trim();
    }
    return defaults;
}

const facings = ['^', '>', 'v', '<'];
const steps = { '^': [-1, 0], '>': [0, 1], 'v': [1, 0], '<': [0, -1] };

// Where the keys take the player on the map: Q a step forward and A back where the cell is
// open, O and P a turn left and right. Returns the map with its start moved there.
export function walk(map_text, keys) {
    const rows = map_text.replace(/\n$/, '').split('\n').map((line) => [...line]);
    let r = rows.findIndex((row) => row.some((c) => facings.includes(c)));
    let c = rows[r].findIndex((cell) => facings.includes(cell));
    let facing = rows[r][c];
    rows[r][c] = '.';
    const open = (y, x) => y >= 0 && y < rows.length && x >= 0 && x < (rows[y]?.length ?? 0) && ['.', ' '].includes(rows[y][x]);
    for (const key of keys) {
        const [dy, dx] = steps[facing];
        if (key === 'q' && open(r + dy, c + dx)) [r, c] = [r + dy, c + dx];
        if (key === 'a' && open(r - dy, c - dx)) [r, c] = [r - dy, c - dx];
        if (key === 'o') facing = facings[(facings.indexOf(facing) + 3) % 4];
        if (key === 'p') facing = facings[(facings.indexOf(facing) + 1) % 4];
    }
    rows[r][c] = facing;
    return { text: rows.map((row) => row.join('')).join('\n') + '\n', row: r, column: c, facing };
}

// The maze's start view for `map_text`, as the command line draws it: a PNG's bytes.
export function maze_start_view(folder, map_text) {
    writeFileSync(join(folder, 'reached.txt'), map_text);
    run_vistrel(folder, ['maze', 'reached.txt', 'reached.png']);
    return readFileSync(join(folder, 'reached.png'));
}

// The RGBA bytes of the `width` x `height` part at `left`, `top` of a picture read in the page
// (of a canvas by its selector, or of a PNG's bytes).
async function pixels_of(page, { canvas, png, left = 0, top = 0, width, height }) {
    return page.evaluate(async ({ canvas, png, left, top, width, height }) => {
        let context;
        if (canvas) {
            context = document.querySelector(canvas).getContext('2d');
        } else {
            const picture = await createImageBitmap(new Blob([new Uint8Array(png)], { type: 'image/png' }));
            const board = new OffscreenCanvas(picture.width, picture.height);
            context = board.getContext('2d');
            context.drawImage(picture, 0, 0);
        }
        return Array.from(context.getImageData(left, top, width, height).data);
    }, { canvas, png: png ? [...png] : null, left, top, width, height });
}

// Which pixels of a picture are ink (dark), read in the page: a string of 0 and 1, row by row,
// of the `width` x `height` part at `left`, `top` (of a canvas by its selector, or of a PNG's
// bytes).
export async function ink_of(page, part) {
    const data = await pixels_of(page, part);
    let bits = '';
    for (let k = 0; k < data.length; k += 4) bits += data[k] + data[k + 1] + data[k + 2] < 3 * 128 ? '1' : '0';
    return bits;
}

// The colours of a picture read in the page, as ink_of reads its part: one RGB number a pixel.
export async function colours_of(page, part) {
    const data = await pixels_of(page, part);
    const colours = [];
    for (let k = 0; k < data.length; k += 4) colours.push((data[k] << 16) | (data[k + 1] << 8) | data[k + 2]);
    return colours;
}

// The pictures' first difference, or null: where it is, the colours there, and how many differ.
export function first_difference(colours, expected, width) {
    let count = 0, first = -1;
    for (let k = 0; k < Math.max(colours.length, expected.length); ++k) {
        if (colours[k] === expected[k]) continue;
        if (first < 0) first = k;
        ++count;
    }
    if (first < 0) return null;
    const hex = (colour) => colour?.toString(16).padStart(6, '0');
    return `${count} pixels differ, the first at x ${first % width}, y ${Math.floor(first / width)}: ${hex(colours[first])} for ${hex(expected[first])}`;
}

// Waits until the page's Spectrum has run `count` more frames.
export async function frames_pass(page, count) {
    const now = +(await page.locator('#spectrum-screen').getAttribute('data-frames'));
    await page.waitForFunction((until) => +document.querySelector('#spectrum-screen').dataset.frames >= until, now + count);
}

// The files of a zip archive that stores them as they are (the page's), by name.
export function unzip(bytes) {
    const files = {};
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    for (let at = 0; view.getUint32(at, true) === 0x04034B50;) {
        const size = view.getUint32(at + 18, true), name_length = view.getUint16(at + 26, true);
        const extra = view.getUint16(at + 28, true);
        const name = new TextDecoder().decode(bytes.subarray(at + 30, at + 30 + name_length));
        const start = at + 30 + name_length + extra;
        files[name] = Buffer.from(bytes.subarray(start, start + size));
        at = start + size;
    }
    return files;
}

// The file that the button of that name downloads. Chromium drops a download that comes hard on
// ten others; the downloads keep a pace, and one that does not come is asked for again.
export async function download(page, name) {
    for (let attempt = 1; ; ++attempt) {
        await page.waitForTimeout(300);
        const [file] = await Promise.all([
            page.waitForEvent('download', { timeout: attempt < 3 ? 5000 : 30000 }).catch((failure) => {
                if (attempt >= 3) throw failure;
                return null;
            }),
            page.getByRole('button', { name, exact: true }).click(),
        ]);
        if (!file) continue;
        assert.equal(file.suggestedFilename(), name);
        return readFileSync(await file.path());
    }
}

// Does what `act` does and waits until the command line that it runs has ended and the page
// shows what it did.
export async function and_wait(page, act) {
    const runs = +(await page.locator('body').getAttribute('data-runs') ?? 0);
    await act();
    await page.waitForFunction((before) => +document.body.dataset.runs > before && !document.querySelector('#walk-the-maze').disabled, runs);
}
