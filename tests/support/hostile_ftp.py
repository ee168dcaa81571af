# A small FTP server on 127.0.0.1 that misbehaves on request, for the FTP client's tests. It
# writes every command line it receives, as received, to a log file (so a test can prove what
# went out, or that the password did not), with lines starting "# " for what happened besides,
# keeps every byte that reached it unencrypted in a second file, stores files under a root
# folder, offers TLS with a given certificate, and prints its port as its first line of output.
#
# argv[1] is a JSON object; every key is optional:
#   root, log        the folder files land in, the command log
#   clearLog         the file of every byte received unencrypted (commands and data)
#   cert, key        TLS certificate and key; without them AUTH TLS is refused
#   tlsMax           "1.2": TLS 1.2 at most
#   tlsOnly          what alone the server offers: "1.0" (TLS 1.0), "null" (ciphers without
#                    encryption) or "anon" (ciphers without a certificate), both over TLS 1.2
#   reuse            "required": a data connection that does not resume a TLS session of its
#                    log-in is refused (522), as vsftpd and ProFTPD do; "single": and each
#                    session may be resumed once only, as servers with single-use TLS 1.3
#                    tickets have it
#   auth             "ok", "refuse" (500), or "inject": the 234 comes with forged replies
#                    in clear behind it, as someone in between could add them
#   pbsz, prot       "ok" or "refuse"
#   pass             "ok"; "refuse": a 530 that repeats the password it was given;
#                    "garbage": a line without a reply code that repeats it; "embedded": a 530
#                    with the password inside a longer word
#   data             "whole"; "early226": after `cut` bytes answer 226 and close the data
#                    connection; "reset": after `cut` bytes reset it and answer nothing;
#                    "short": read everything, keep `cut` bytes; "refuse": close the data
#                    connection at once, before any TLS handshake, and answer 425, writing
#                    nothing; "slow": after `cut` bytes read 1 KB each 100 ms, keeping what
#                    arrives
#   cut              bytes, for the data modes above
#   dataName         the data modes apply only to a STOR of this name; others go whole
#   rcvbuf           receive buffer of the data connection, so a client's send can finish
#                    into it before the server misbehaves
#   size             "real" or "none" (502)
#   rnfr, rnto       "ok" or "refuse" (553); rnto also "existing": refused with the message
#                    of hosts that cannot rename onto an existing file; "fake": 250, renaming
#                    nothing
#   active           "server" (from 127.0.0.1) or "foreign" (only from 127.0.0.2)
#   stor             "ok" or "reset": STOR resets the control connection
#   activeDelayMs    wait before an active data connection is made
#   deleDelayMs      wait before a DELE is answered
#   preliminary      commands (verbs) answered "150" first and then as usual
#   faults           a list of {"verb", "nth", "action", "ms"}: the nth command of that verb
#                    the server receives on any connection (a number or a list of them,
#                    counted from 1; every one when left out) is met with the action:
#                    "close" (the control connection closed unanswered), "silent" (never
#                    answered, nor any later command of that connection), "delay" (`ms` before
#                    it is carried out), "slowReply" (carried out at once, its reply held back
#                    `ms`), "refuse" (`ms`, then 550 and nothing done), "silentAfterData" (a STOR: the data is taken and
#                    stored, but the final reply never comes), "closeAfter150" (a STOR: 150,
#                    then the control connection closed, no data connection), "refuseAfter150"
#                    (a STOR: 150, then 425 without a data connection), "answer" (carried out
#                    as usual, its first reply replaced by `text`), "answerAfterData" (a STOR:
#                    the reply after the data replaced by `text`)
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time
import warnings

o = json.loads(sys.argv[1])
root = o.get('root', '.')
log_lock = threading.Lock()
counts = {}
resumed_sessions = set()


def fault_for(verb):
    """Counts the command and returns the fault meant for it, if any."""
    with log_lock:
        counts[verb] = counts.get(verb, 0) + 1
        n = counts[verb]
    for f in o.get('faults', []):
        nth = f.get('nth')
        if f['verb'] == verb and (nth is None or n == nth or (isinstance(nth, list) and n in nth)):
            return f
    return None


def log(line):
    if 'log' not in o:
        return
    with log_lock, open(o['log'], 'ab') as f:
        f.write(line + b'\n')


def log_clear(data):
    if 'clearLog' not in o:
        return
    with log_lock, open(o['clearLog'], 'ab') as f:
        f.write(data)


def tls_context():
    if 'cert' not in o:
        return None
    c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    c.load_cert_chain(o['cert'], o['key'])
    if o.get('tlsMax') == '1.2':
        c.maximum_version = ssl.TLSVersion.TLSv1_2
    only = o.get('tlsOnly')
    if only == '1.0':
        c.set_ciphers('DEFAULT:@SECLEVEL=0')
        with warnings.catch_warnings():
            warnings.simplefilter('ignore', DeprecationWarning)
            c.minimum_version = c.maximum_version = ssl.TLSVersion.TLSv1
    elif only in ('null', 'anon'):
        c.maximum_version = ssl.TLSVersion.TLSv1_2
        c.set_ciphers('eNULL:@SECLEVEL=0' if only == 'null' else 'aNULL:!eNULL:@SECLEVEL=0')
    return c


class Silenced(Exception):
    """The connection answers nothing more."""


class Session:
    def __init__(self, conn):
        self.conn = conn
        self.pending = b''
        self.tls = tls_context()
        self.protected = False
        self.encrypted = False
        self.listener = None
        self.active = None
        self.rename_from = None
        self.hold = 0
        self.replace = None

    def reply(self, text):
        if self.hold:
            time.sleep(self.hold)
            self.hold = 0
        if self.replace is not None:
            text, self.replace = self.replace, None
        self.conn.sendall(text.encode() + b'\r\n')

    def line(self):
        while b'\n' not in self.pending:
            chunk = self.conn.recv(4096)
            if not chunk:
                return None
            if not self.encrypted:
                log_clear(chunk)
            self.pending += chunk
        line, self.pending = self.pending.split(b'\n', 1)
        return line.rstrip(b'\r')

    def path(self, name):
        name = name.strip()
        if not name or '/' in name or name in ('.', '..'):
            return None
        return os.path.join(root, name)

    def data_connection(self, secure=True):
        if self.listener:
            data, _ = self.listener.accept()
            self.listener.close()
            self.listener = None
        else:
            time.sleep(o.get('activeDelayMs', 0) / 1000)
            data = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            if o.get('active') == 'foreign':
                data.bind(('127.0.0.2', 0))
            if 'rcvbuf' in o:
                data.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, o['rcvbuf'])
            data.connect(self.active)
        if self.protected and secure:
            data = self.tls.wrap_socket(data, server_side=True)
            if o.get('reuse') in ('required', 'single'):
                key = data.session.id if data.session_reused else None
                with log_lock:
                    again = key in resumed_sessions
                    resumed_sessions.add(key)
                if key is None or (o['reuse'] == 'single' and again):
                    log(b'# data connection refused: no TLS session resumed')
                    data.close()
                    raise OSError('no session reuse')
        return data

    def store(self, target, fault):
        self.reply('150 Ok to send data.')
        if fault and fault['action'] == 'closeAfter150':
            self.conn.close()
            raise Silenced()
        if fault and fault['action'] == 'refuseAfter150':
            return self.reply('425 Cannot open the data connection.')
        mode, cut = o.get('data', 'whole'), o.get('cut', 0)
        if o.get('dataName', os.path.basename(target)) != os.path.basename(target):
            mode = 'whole'
        try:
            data = self.data_connection(secure=mode != 'refuse')
        except (OSError, ssl.SSLError):
            self.reply('522 SSL connection failed: session reuse required'
                       if o.get('reuse') else '425 No data connection.')
            return
        if mode == 'refuse':
            data.close()
            log(b'# data connection closed at once')
            self.reply('425 No data connection.')
            return
        kept, got, slowed = bytearray(), 0, False
        try:
            while True:
                slow = mode == 'slow' and got >= cut
                if slow and not slowed:
                    slowed = True
                    log(b'# data: slowing down')
                if slow:
                    time.sleep(0.1)
                chunk = data.recv(1024 if slow else 65536)
                if not chunk:
                    break
                got += len(chunk)
                kept += chunk
                if not self.protected:
                    log_clear(chunk)
                if mode in ('early226', 'reset') and got >= cut:
                    break
        except (OSError, ssl.SSLError):
            pass
        if mode in ('early226', 'reset', 'short'):
            kept = kept[:cut]
        with open(target, 'wb') as f:
            f.write(kept)
        log(b'# data: %d bytes' % got)
        if fault and fault['action'] == 'silentAfterData':
            data.close()
            self.silence()
        if mode == 'early226':
            self.reply('226 Transfer complete.')
            data.close()
        elif mode == 'reset':
            data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            data.close()
        else:
            try:
                if self.protected:
                    data = data.unwrap()
            except (OSError, ssl.SSLError):
                pass
            data.close()
            if fault and fault['action'] == 'answerAfterData':
                self.replace = fault['text']
            self.reply('226 Transfer complete.')

    def passive(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if 'rcvbuf' in o:
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, o['rcvbuf'])
        self.listener.bind(('127.0.0.1', 0))
        self.listener.listen(1)
        return self.listener.getsockname()[1]

    def silence(self):
        """Reads and logs whatever else comes, answers nothing, until the client goes."""
        while True:
            line = self.line()
            if line is None:
                raise Silenced()
            log(line)

    def command(self, verb, arg):
        fault = fault_for(verb)
        if fault:
            log(b'# fault: ' + fault['action'].encode())
            if fault['action'] == 'close':
                self.conn.close()
                raise Silenced()
            if fault['action'] == 'silent':
                self.silence()
            if fault['action'] == 'delay':
                time.sleep(fault['ms'] / 1000)
            if fault['action'] == 'slowReply':
                self.hold = fault['ms'] / 1000
            if fault['action'] == 'answer':
                self.replace = fault['text']
            if fault['action'] == 'refuse':
                time.sleep(fault.get('ms', 0) / 1000)
                return self.reply('550 Permission denied.')
        if verb in o.get('preliminary', []):
            self.reply('150 Working on it.')
        if verb == 'AUTH':
            if self.tls is None or o.get('auth') == 'refuse' or arg.upper() != 'TLS':
                return self.reply('500 AUTH not understood.')
            if o.get('auth') == 'inject':
                self.reply('234 Proceed with negotiation.\r\n331 Forged.\r\n230 Forged.\r\n'
                           '200 Forged.\r\n534 Protection level P is not supported.')
            else:
                self.reply('234 Proceed with negotiation.')
            self.conn = self.tls.wrap_socket(self.conn, server_side=True)
            self.encrypted = True
            log(b'# control connection encrypted')
            return None
        if verb == 'USER':
            return self.reply('331 Please specify the password.')
        if verb == 'PASS':
            if o.get('pass') == 'refuse':
                return self.reply('530 Password "%s" was not accepted for this account.' % arg)
            if o.get('pass') == 'garbage':
                return self.reply('Password "%s" was not accepted for this account.' % arg)
            if o.get('pass') == 'embedded':
                return self.reply('530 Login incorrect for pw-%sx.' % arg)
            return self.reply('230 Login successful.')
        if verb == 'PBSZ':
            if o.get('pbsz') == 'refuse':
                return self.reply('500 PBSZ not understood.')
            return self.reply('200 PBSZ=0')
        if verb == 'PROT':
            if o.get('prot') == 'refuse' or arg.upper() != 'P':
                return self.reply('534 Protection level P is not supported.')
            self.protected = True
            return self.reply('200 PROT now Private.')
        if verb in ('TYPE', 'NOOP'):
            return self.reply('200 Ok.')
        if verb == 'CWD':
            return self.reply('250 Directory changed.')
        if verb == 'EPSV':
            return self.reply('229 Entering Extended Passive Mode (|||%d|)' % self.passive())
        if verb == 'PASV':
            port = self.passive()
            return self.reply('227 Entering Passive Mode (127,0,0,1,%d,%d).' % (port // 256, port % 256))
        if verb == 'EPRT':
            fields = arg.split(arg[:1])
            self.active = (fields[2], int(fields[3]))
            return self.reply('200 EPRT command successful.')
        if verb == 'PORT':
            n = arg.split(',')
            self.active = ('.'.join(n[:4]), int(n[4]) * 256 + int(n[5]))
            return self.reply('200 PORT command successful.')
        if verb == 'STOR':
            if o.get('stor') == 'reset':
                self.conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
                self.conn.close()
                return 'quit'
            target = self.path(arg)
            if target is None:
                return self.reply('553 Bad name.')
            return self.store(target, fault)
        if verb == 'SIZE':
            target = self.path(arg)
            if o.get('size') == 'none':
                return self.reply('502 SIZE not implemented.')
            if target is None or not os.path.isfile(target):
                return self.reply('550 No such file.')
            return self.reply('213 %d' % os.path.getsize(target))
        if verb == 'DELE':
            time.sleep(o.get('deleDelayMs', 0) / 1000)
            target = self.path(arg)
            if target is None or not os.path.isfile(target):
                return self.reply('550 No such file.')
            os.remove(target)
            return self.reply('250 Deleted.')
        if verb == 'RNFR':
            target = self.path(arg)
            if o.get('rnfr') == 'refuse':
                return self.reply('553 Renaming is not allowed.')
            if target is None or not os.path.isfile(target):
                return self.reply('550 No such file.')
            self.rename_from = target
            return self.reply('350 Ready for RNTO.')
        if verb == 'RNTO':
            source, self.rename_from = self.rename_from, None
            target = self.path(arg)
            if source is None or target is None:
                return self.reply('503 RNFR first.')
            if o.get('rnto') == 'refuse':
                return self.reply('553 Renaming is not allowed.')
            if o.get('rnto') == 'existing' and os.path.exists(target):
                return self.reply('550 Cannot create a file when that file already exists.')
            if o.get('rnto') == 'fake':
                return self.reply('250 Rename successful.')
            os.replace(source, target)
            return self.reply('250 Rename successful.')
        if verb == 'QUIT':
            self.reply('221 Goodbye.')
            return 'quit'
        return self.reply('502 Command not implemented.')

    def run(self):
        self.reply('220 Hostile test server.')
        while True:
            line = self.line()
            if line is None:
                return
            log(line)
            text = line.decode('utf-8', 'replace')
            verb, _, arg = text.partition(' ')
            if self.command(verb.upper(), arg) == 'quit':
                return


def serve(conn):
    try:
        Session(conn).run()
    except (OSError, ssl.SSLError, ValueError, IndexError, Silenced):
        pass
    finally:
        conn.close()


server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(('127.0.0.1', 0))
server.listen(8)
print(server.getsockname()[1], flush=True)
while True:
    client, _ = server.accept()
    threading.Thread(target=serve, args=(client,), daemon=True).start()
