// SPDX-License-Identifier: GPL-3.0-or-later
// Faces for the browser tests in the picture formats that the import reads besides BMP, written
// field by field: a PNG (8-bit RGB) and an Aseprite file (32-bit RGBA, one layer, one
// zlib-compressed cel), each of the pixels that `colour(x, y)` gives as [red, green, blue].
import { deflateSync } from 'node:zlib';

const crc_table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const byte of bytes) c = crc_table[(c ^ byte) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
}

function png_chunk(type, data) {
    const typed = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const length = Buffer.alloc(4), crc = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    crc.writeUInt32BE(crc32(typed));
    return Buffer.concat([length, typed, crc]);
}

export function png_file(width, height, colour) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter method, not interlaced
    const rows = Buffer.alloc(height * (1 + 3 * width));
    for (let y = 0; y < height; ++y) {
        const row = y * (1 + 3 * width);  // filter type 0 (none) first
        for (let x = 0; x < width; ++x) rows.set(colour(x, y), row + 1 + 3 * x);
    }
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
        png_chunk('IHDR', header), png_chunk('IDAT', deflateSync(rows)), png_chunk('IEND', Buffer.alloc(0))]);
}

function ase_chunk(type, data) {
    const head = Buffer.alloc(6);
    head.writeUInt32LE(6 + data.length, 0);
    head.writeUInt16LE(type, 4);
    return Buffer.concat([head, data]);
}

export function aseprite_file(width, height, colour) {
    const layer = Buffer.alloc(18 + 4);
    layer.writeUInt16LE(1, 0);      // visible
    layer.writeUInt16LE(0, 2);      // a normal layer
    layer.writeUInt16LE(0, 10);     // blend mode normal
    layer.writeUInt8(255, 12);      // opacity
    layer.writeUInt16LE(4, 16);     // the name's length
    layer.write('face', 18, 'latin1');
    const pixels = Buffer.alloc(4 * width * height);
    for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x) pixels.set([...colour(x, y), 255], 4 * (y * width + x));
    const cel = Buffer.alloc(20);
    cel.writeUInt16LE(0, 0);        // layer 0, at 0, 0
    cel.writeUInt8(255, 6);         // opacity
    cel.writeUInt16LE(2, 7);        // a compressed image
    cel.writeUInt16LE(width, 16);
    cel.writeUInt16LE(height, 18);
    const chunks = Buffer.concat([ase_chunk(0x2004, layer), ase_chunk(0x2005, Buffer.concat([cel, deflateSync(pixels)]))]);
    const frame = Buffer.alloc(16);
    frame.writeUInt32LE(16 + chunks.length, 0);
    frame.writeUInt16LE(0xF1FA, 4);
    frame.writeUInt16LE(2, 6);      // chunks
    frame.writeUInt16LE(100, 8);    // duration
    frame.writeUInt32LE(2, 12);
    const header = Buffer.alloc(128);
    header.writeUInt32LE(128 + frame.length + chunks.length, 0);
    header.writeUInt16LE(0xA5E0, 4);
    header.writeUInt16LE(1, 6);     // frames
    header.writeUInt16LE(width, 8);
    header.writeUInt16LE(height, 10);
    header.writeUInt16LE(32, 12);   // RGBA
    header.writeUInt32LE(1, 14);    // layer opacity is valid
    header.writeUInt16LE(100, 18);
    return Buffer.concat([header, frame, chunks]);
}
