#!/usr/bin/env python3
"""A loopback stand-in for the social network's pages, for the client's tests.

Prints its port, then serves until killed. Every request is appended to the log as one JSON line.
Hosts share a state folder, so an upload on the upload host shows in the web host's album.
"""
import argparse, json, os, ssl, sys, threading, time, urllib.parse
import http.server, socketserver
from email.parser import BytesParser
from email.policy import HTTP

ap = argparse.ArgumentParser()
ap.add_argument('--bind', default='127.0.0.1')
ap.add_argument('--cert')
ap.add_argument('--key')
ap.add_argument('--state', required=True)
ap.add_argument('--pages', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fb_pages'))
ap.add_argument('--email', default='a+b@x.org')
ap.add_argument('--password', default='p&=+%#')
ap.add_argument('--after-login', default='nav')     # nav | env | logoutbutton
ap.add_argument('--drop', default='')               # path whose first answer is cut short
ap.add_argument('--fail-upload', type=int, default=0)  # the n-th upload answers 500
ap.add_argument('--refuse-upload', type=int, default=0)  # the n-th upload lacks the success text
ap.add_argument('--login-redirect', type=int, default=0)  # the secure login form answers this
                                                          # status, sending it on to the plain host
ap.add_argument('--login-cookie', default='')  # before | after: a good secure login answers 302 to
                                               # the plain home page, its cookie before or after
                                               # the Location
ap.add_argument('--trickle', default='')  # path whose answer's headers come a byte each 50 ms
args = ap.parse_args()
scheme = 'https' if args.cert else 'http'
lock = threading.Lock()
USER = '100042'


def state(name, add=None):
    path = os.path.join(args.state, name)
    with lock:
        lines = open(path).read().splitlines() if os.path.exists(path) else []
        if add is not None:
            lines.append(add)
            with open(path, 'w') as f:
                f.write('\n'.join(lines) + '\n')
    return lines


def page(name):
    with open(os.path.join(args.pages, name), 'rb') as f:
        return f.read()


class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *a):
        pass

    def record(self, body):
        entry = {'host': args.bind, 'scheme': scheme, 'method': self.command, 'path': self.path,
                 'cookie': self.headers.get('Cookie') or '',
                 'ctype': self.headers.get('Content-Type') or '',
                 'body': body.decode('latin-1')}
        if entry['ctype'].startswith('multipart/'):
            msg = BytesParser(policy=HTTP).parsebytes(
                b'Content-Type: ' + entry['ctype'].encode() + b'\r\n\r\n' + body)
            entry['parts'] = [[p.get_param('name', header='content-disposition'),
                               p.get_filename() or '',
                               p.get_content_type() if p.get_filename() else '',
                               (p.get_payload(decode=True) or b'').decode('latin-1')
                               if not p.get_filename() else str(len(p.get_payload(decode=True)))]
                              for p in msg.iter_parts()]
        state('log.jsonl', json.dumps(entry))

    def answer(self, code, body, headers=()):
        route = self.path.split('?')[0]
        if args.trickle and route == args.trickle:
            head = 'HTTP/1.1 %d OK\r\nContent-Length: %d\r\n\r\n' % (code, len(body))
            try:
                for b in head.encode():
                    self.wfile.write(bytes([b]))
                    self.wfile.flush()
                    time.sleep(0.05)
                self.wfile.write(body)
            except OSError:
                pass
            self.close_connection = True
            return
        if args.drop and route == args.drop and not state('dropped'):
            state('dropped', route)
            self.send_response(200)
            self.send_header('Content-Length', str(len(body) + 1000))
            self.end_headers()
            self.wfile.write(body[:10])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def logged_in(self):
        return 'sess=ok' in (self.headers.get('Cookie') or '')

    def do_GET(self):
        self.record(b'')
        route = self.path.split('?')[0]
        if route == '/home.php':
            if self.logged_in():
                self.answer(200, page('home_' + args.after_login + '.html'))
            else:
                self.answer(200, page('home_out.html'))
        elif route == '/media/albums/':
            self.answer(200, page('albums.html'))
        elif route == '/media/set/':
            cells = ''.join(
                '<td><a class="dragWrapper" id="pic_%s" style="background-image:url(http://img/%s_%s_n.jpg);"></a></td>'
                % (n, USER, n) for n in ['9001', '9002'] + state('uploads'))
            self.answer(200, ('<table class="fbPhotosGrid"><tr>%s</tr></table>' % cells).encode())
        elif route == '/':
            self.answer(200, page('tokens.html'))
        elif route == '/editphoto.php':
            self.answer(200, page('tokens.html'))
        elif route == '/ajax/typeahead/first_degree.php':
            self.answer(200, page('friends.json'))
        else:
            self.answer(404, b'none')

    def do_POST(self):
        n = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(n) if n else b''
        self.record(body)
        route = self.path.split('?')[0]
        if route == '/login.php' and args.login_redirect and scheme == 'https':
            plain = 'http://%s:%s/login.php' % (args.bind, state('port-http-' + args.bind)[-1])
            self.answer(args.login_redirect, b'moved', [('Location', plain)])
        elif route == '/login.php':
            fields = dict(urllib.parse.parse_qsl(body.decode()))
            good = fields.get('email') == args.email and fields.get('pass') == args.password
            if good and args.login_cookie and scheme == 'https':
                home = ('Location', 'http://%s:%s/home.php'
                        % (args.bind, state('port-http-' + args.bind)[-1]))
                cookie = ('Set-Cookie', 'sess=ok; Path=/')
                self.answer(302, b'moved',
                            [cookie, home] if args.login_cookie == 'before' else [home, cookie])
            elif good:
                self.answer(200, b'welcome', [('Set-Cookie', 'sess=ok; Path=/'),
                                              ('Set-Cookie', 'sec=1; Path=/; Secure')])
            else:
                self.answer(200, b'wrong')
        elif route in ('/pic_upload.php', '/photos_upload.php'):
            count = len(state('attempts', 'x'))
            if count == args.fail_upload:
                self.answer(500, b'broken')
                return
            if count == args.refuse_upload:
                self.answer(200, b'try again')
                return
            state('uploads', str(9100 + count))
            self.answer(200, b'Upload_Success' if route == '/pic_upload.php' else b'Upload Complete')
        else:
            self.answer(200, b'ok')


class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


s = S((args.bind, 0), H)
if args.cert:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    s.socket = ctx.wrap_socket(s.socket, server_side=True)
if scheme == 'http':
    state('port-http-' + args.bind, str(s.server_address[1]))
print(s.server_address[1], flush=True)
s.serve_forever()
