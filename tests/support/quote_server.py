#!/ usr / bin / env python3
"""A quote service for the tests, on 127.0.0.1 only: answers in the shapes of
the two shipped sources, and fails on purpose by the symbol asked for.

    quote_server.py FIXTURE_FOLDER REQUEST_LOG

Prints the port it listens on as its first line. Paths:
    /q/d/l/?s=SYMBOL&...     stooq's shape (fixture stooq_<symbol>.csv)
    /query?symbol=SYMBOL&... alphavantage's shape (fixture av_<symbol>.csv)
    /moved/?s=SYMBOL&...     stooq's data with the close column renamed "Schluss"
Symbols that fail: quota, html, auth, gone, busy (429 once, then the aapl
fixture), jammed (429 always), wait (429 asking for an hour), cut (a body shorter than
its length), slow (answers after 3 s), nodata, empty, broken (columns of
another layout), note and invalid (alphavantage's JSON refusals).
"""
import http.server
import os
import sys
import time
import urllib.parse

FIXTURES = sys.argv[1]
REQUESTS = sys.argv[2]
tried = {}


def fixture(name):
    path = os.path.join(FIXTURES, name)
    if not os.path.exists(path):
        return None
    with open(path, 'rb') as f:
        return f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind='text/csv', headers=()):
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(REQUESTS, 'a') as log:
            log.write(self.path + '\n')
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        symbol = (query.get('s') or query.get('symbol') or [''])[0].lower()
        shape = 'av' if url.path == '/query' else 'stooq'
        tried[symbol] = tried.get(symbol, 0) + 1
        if symbol == 'quota':
            return self.answer(200, b'Exceeded the daily hits limit', 'text/plain')
        if symbol == 'html':
            return self.answer(200, b'<!DOCTYPE html><html><body>Are you a robot?</body></html>',
                               'text/html')
        if symbol == 'auth':
            return self.answer(401, b'Unauthorized', 'text/plain')
        if symbol == 'gone':
            return self.answer(404, b'Not Found', 'text/plain')
        if symbol == 'jammed' or (symbol == 'busy' and tried[symbol] == 1):
            return self.answer(429, b'Too Many Requests', 'text/plain', [('Retry-After', '0')])
        if symbol == 'wait':
            return self.answer(429, b'Too Many Requests', 'text/plain', [('Retry-After', '3600')])
        if symbol == 'cut':
            body = fixture('stooq_aapl.csv')[:200]
            self.send_response(200)
            self.send_header('Content-Type', 'text/csv')
            self.send_header('Content-Length', str(len(body) + 500))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
            return
        if symbol == 'slow':
            time.sleep(3)
            try:
                return self.answer(200, fixture('stooq_aapl.csv'))
            except OSError:  # the client gave up, as it should
                self.close_connection = True
                return
        if symbol == 'nodata':
            return self.answer(200, b'No data', 'text/plain')
        if symbol == 'empty':
            return self.answer(200, b'')
        if symbol == 'broken':
            return self.answer(200, b'Day;Price;Turnover\r\n2026-10-01;1;2\r\n')
        if symbol == 'note':
            return self.answer(200, b'{\n    "Note": "Thank you for using Alpha Vantage! Our '
                               b'standard API rate limit is 25 requests per day."\n}',
                               'application/json')
        if symbol == 'invalid':
            return self.answer(200, b'{\n    "Error Message": "Invalid API call. Please retry '
                               b'or visit the documentation."\n}', 'application/json')
        if symbol == 'busy':
            symbol = 'aapl.us'
        body = fixture('%s_%s.csv' % (shape, symbol.split('.')[0]))
        if body is None:
            if shape == 'av':
                return self.answer(200, b'{"Error Message": "Invalid API call."}',
                                   'application/json')
            return self.answer(200, b'No data', 'text/plain')
        if url.path.startswith('/moved'):
            body = body.replace(b',Close,', b',Schluss,', 1)
        elif url.path != '/q/d/l/' and url.path != '/query':
            return self.answer(404, b'Not Found', 'text/plain')
        return self.answer(200, body)


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
