// A static file server for the playground's site, on 127.0.0.1 only (the
// browser runs AudioWorklet in a secure context: http://127.0.0.1 is one,
// another host name is not). Serves the folder's files with their types,
// nothing outside it, read-only.
//
//   node serve.mjs SITE_DIR [PORT]   serves until stopped; prints the URL
//                                    (PORT 0 or none: a free port)
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.json': 'application/json',
};

// Starts serving root; resolves to { server, url } once listening.
export function serve(root, port = 0) {
    const base = resolve(root);
    const server = createServer(async (request, response) => {
        try {
            const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
            let file = normalize(join(base, path));
            if (file !== base && !file.startsWith(base + sep)) throw new Error('outside');
            if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
            const body = await readFile(file);
            response.writeHead(200, {
                'Content-Type': types[extname(file)] || 'application/octet-stream',
                'Cache-Control': 'no-store',
            });
            response.end(request.method === 'HEAD' ? undefined : body);
        } catch {
            response.writeHead(404, { 'Content-Type': 'text/plain' });
            response.end('not found\n');
        }
    });
    return new Promise((resolvePromise, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            resolvePromise({ server, url: `http://127.0.0.1:${server.address().port}/` });
        });
    });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const [root, port] = process.argv.slice(2);
    if (!root) {
        console.error('usage: node serve.mjs SITE_DIR [PORT]');
        process.exit(2);
    }
    serve(root, Number(port || 0)).then(({ url }) => console.log(`Krakle playground: ${url}`), (error) => {
        console.error(`serve: ${error.message}`);
        process.exit(1);
    });
}
