// Mono 32-bit float WAV files, as zthost writes and reads them: writing one,
// and reading the first channel of one (chunks in any order, the plain and
// the extensible format header).
import { readFileSync, writeFileSync } from 'node:fs';

export function writeFloatWav(path, samples, rate) {
    const data = samples.length * 4;
    const buffer = Buffer.alloc(44 + data);
    buffer.write('RIFF', 0, 'ascii');
    buffer.writeUInt32LE(36 + data, 4);
    buffer.write('WAVE', 8, 'ascii');
    buffer.write('fmt ', 12, 'ascii');
    buffer.writeUInt32LE(16, 16);
    buffer.writeUInt16LE(3, 20); // IEEE float
    buffer.writeUInt16LE(1, 22);
    buffer.writeUInt32LE(rate, 24);
    buffer.writeUInt32LE(rate * 4, 28);
    buffer.writeUInt16LE(4, 32);
    buffer.writeUInt16LE(32, 34);
    buffer.write('data', 36, 'ascii');
    buffer.writeUInt32LE(data, 40);
    Buffer.from(samples.buffer, samples.byteOffset, data).copy(buffer, 44);
    writeFileSync(path, buffer);
}

export function readFloatWav(path) {
    const file = readFileSync(path);
    if (file.toString('ascii', 0, 4) !== 'RIFF' || file.toString('ascii', 8, 12) !== 'WAVE') {
        throw new Error(`${path}: not a WAV file`);
    }
    let format = null;
    for (let at = 12; at + 8 <= file.length;) {
        const id = file.toString('ascii', at, at + 4);
        const size = file.readUInt32LE(at + 4);
        const body = at + 8;
        if (id === 'fmt ') {
            let code = file.readUInt16LE(body);
            if (code === 0xfffe) code = file.readUInt16LE(body + 24);
            format = { code, channels: file.readUInt16LE(body + 2), rate: file.readUInt32LE(body + 4),
                bits: file.readUInt16LE(body + 14) };
        } else if (id === 'data') {
            if (!format || format.code !== 3 || format.bits !== 32) throw new Error(`${path}: not 32-bit float`);
            const frames = Math.floor(size / (4 * format.channels));
            const samples = new Float32Array(frames);
            for (let i = 0; i < frames; ++i) samples[i] = file.readFloatLE(body + 4 * i * format.channels);
            return { samples, rate: format.rate };
        }
        at = body + size + (size & 1);
    }
    throw new Error(`${path}: no data chunk`);
}
