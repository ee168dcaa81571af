#!/usr/bin/env python3
# The set-up of scripts/run and scripts/test, run in a scratch copy of scripts/ with stand-ins
# for apt-get, apt-cache, dpkg-query, sudo, systemctl and the other service tools, cmake and
# ctest first on PATH: what each command asks apt for, that no server is installed or started,
# and when the FTP servers the tests start are downloaded again. dpkg and dpkg-deb are the real
# ones, on packages the apt-get stand-in builds; nothing reaches the machine's own packages.
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]

# What only a test, a benchmark or a fuzz run uses: never for the run command.
TEST_TOOLS = {
    "vsftpd", "proftpd-core", "proftpd-mod-crypto", "chromium", "clang", "lld",
    "libclang-rt-14-dev", "imagemagick", "gifsicle", "giflib-tools", "libgif-dev", "pngcheck",
    "pngquant", "python3-pyftpdlib", "python3-openssl", "python3-fonttools", "python3-pil",
    "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "golang-1.19-src", "xclip", "openssl",
    "file", "desktop-file-utils", "appstream", "shared-mime-info", "libglib2.0-bin", "strace",
    "groff-base", "libjpeg-turbo-progs",
}
# What building and running the program cannot do without.
RUN_NEEDS = {
    "build-essential", "cmake", "ninja-build", "pkg-config", "qt6-base-dev", "libdeflate-dev",
    "libpng-dev", "libjpeg62-turbo-dev", "libcurl4-openssl-dev", "libssl-dev", "libpugixml-dev",
    "libsodium-dev", "zlib1g-dev", "fonts-liberation2", "fonts-dejavu-core",
    "fonts-droid-fallback", "xvfb", "xauth", "xdg-utils",
}
SERVERS = ["vsftpd", "proftpd-core", "proftpd-mod-crypto"]
# Tools that enable, start or stop a service; none of them may be called.
SERVICE_TOOLS = ["systemctl", "service", "invoke-rc.d", "update-rc.d", "deb-systemd-helper",
                 "deb-systemd-invoke"]

# Every stand-in appends its name and arguments, tab-separated, to $STATE/calls.
LOG = 'printf "%s" "$(basename "$0")" >>"$STATE/calls"; printf "\\t%s" "$@" >>"$STATE/calls"; ' \
      'echo >>"$STATE/calls"\n'

STANDINS = {
    # Installs fail until the lists were updated when $STATE/stale exists; downloads fail
    # when $STATE/offline does.
    "apt-get": r'''
case "$1" in
  update) rm -f "$STATE/stale"; touch "$STATE/updated" ;;
  install) [ ! -e "$STATE/stale" ] || exit 100 ;;
  download)
    [ ! -e "$STATE/offline" ] || { echo "E: Failed to fetch" >&2; exit 100; }
    shift
    for spec in "$@"; do
      name=${spec%%=*} version=${spec#*=}
      tree=$(mktemp -d)
      mkdir -p "$tree/DEBIAN" "$tree/usr/sbin" "$tree/usr/lib/proftpd"
      depends=$(sed -n "s/^$name\t//p" "$STATE/depends")
      printf 'Package: %s\nVersion: %s\nArchitecture: all\nMaintainer: t <t@t>\n' \
        "$name" "$version" >"$tree/DEBIAN/control"
      printf 'Description: t\nDepends: %s\n' "$depends" >>"$tree/DEBIAN/control"
      case $name in
        vsftpd) printf '#!/bin/sh\necho vsftpd %s\n' "$version" >"$tree/usr/sbin/vsftpd"
                chmod 755 "$tree/usr/sbin/vsftpd" ;;
        proftpd-core) echo "$version" >"$tree/usr/sbin/proftpd" ;;
        proftpd-mod-crypto) echo "$version" >"$tree/usr/lib/proftpd/mod_tls.so" ;;
      esac
      dpkg-deb -Zgzip --root-owner-group --build "$tree" "${name}_${version}_all.deb" >/dev/null
      rm -rf "$tree"
    done ;;
esac
''',
    # Candidates from $STATE/versions ("name version" lines); "(none)" until an update when
    # $STATE/unlisted exists.
    "apt-cache": r'''
[ "$1" = policy ] || exit 1
shift
for p in "$@"; do
  v=$(sed -n "s/^$p //p" "$STATE/versions")
  [ -n "$v" ] || continue
  [ -e "$STATE/unlisted" ] && [ ! -e "$STATE/updated" ] && v="(none)"
  printf '%s:\n  Installed: (none)\n  Candidate: %s\n  Version table:\n' "$p" "$v"
done
''',
    # The packages named in $STATE/installed are installed, nothing else.
    "dpkg-query": r'''
[ -e "$STATE/installed" ] || exit 1
printf '%s\n' "$@" | grep -xFf "$STATE/installed" | sed 's/$/ install ok installed/'
exit 0
''',
    # An ordinary user, so the scripts go through sudo.
    "id": r'''[ "$1" = -u ] && { echo 1000; exit 0; }; exec /usr/bin/id "$@"''',
    "sudo": 'exec "$@"',
    # A configure records its options in the cache; a build of the program leaves one.
    "cmake": r'''
build=""
prev=""
for a in "$@"; do
  [ "$prev" = -B ] || [ "$prev" = --build ] && build=$a
  prev=$a
done
if [ "$1" = --build ]; then
  printf '#!/bin/sh\necho program started\n' >"$build/quorvex"
  chmod 755 "$build/quorvex"
else
  mkdir -p "$build"
  : >"$build/build.ninja"
  for a in "$@"; do
    case $a in -D*) echo "${a#-D}" | sed 's/=/:BOOL=/' ;; esac
  done | sed 's/^CMAKE_BUILD_TYPE:BOOL=/CMAKE_BUILD_TYPE:STRING=/' >"$build/CMakeCache.txt"
fi
''',
    "ctest": r'''
prev=""
for a in "$@"; do
  [ "$prev" = --output-junit ] &&
    echo '<testsuite><testcase name="t" status="run"/></testsuite>' >"$a"
  prev=$a
done
# As many runs as $STATE/ctest-failures says fail one test.
left=$(cat "$STATE/ctest-failures" 2>/dev/null || echo 0)
if [ "$left" -gt 0 ]; then
  echo $((left - 1)) >"$STATE/ctest-failures"
  printf 'The following tests FAILED:\n\t  7 - Net.Flaky (Failed)\nErrors while running CTest\n'
  exit 8
fi
echo "100% tests passed, 0 tests failed out of 1"
''',
    "xvfb-run": "exit 0",
}
for tool in SERVICE_TOOLS:
    STANDINS[tool] = "exit 0"

# Real-looking Depends of the servers: libraries beside tools only a system install needs.
DEPENDS = {
    "vsftpd": "debconf (>= 0.5) | debconf-2.0, libc6 (>= 2.34), libcap2 (>= 1:2.10), "
              "libpam0g (>= 0.99.7.1), libssl3 (>= 3.0.0), adduser, libpam-modules, netbase, "
              "procps, sysvinit-utils (>= 2.96)",
    "proftpd-core": "adduser, libpam-runtime, netbase, ucf, libacl1 (>= 2.2.23), "
                    "libhiredis0.14 (>= 0.14.0), zlib1g (>= 1:1.1.4)",
    "proftpd-mod-crypto": "proftpd-core (= 1.3.8-1), libsodium23 (>= 1.0.10), libssl3:any",
}
LIBRARIES = {"libc6", "libcap2", "libpam0g", "libssl3", "libpam-modules", "libpam-runtime",
             "libacl1", "libhiredis0.14", "zlib1g", "libsodium23"}


class SetupScripts(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="quorvex-setup-"))
        self.addCleanup(shutil.rmtree, self.tmp)
        self.repo = self.tmp / "repo"
        shutil.copytree(SOURCE / "scripts", self.repo / "scripts")
        self.state = self.tmp / "state"
        self.state.mkdir()
        bin_dir = self.tmp / "bin"
        bin_dir.mkdir()
        for name, body in STANDINS.items():
            path = bin_dir / name
            path.write_text("#!/bin/bash\n" + LOG + body + "\n")
            path.chmod(0o755)
        self.setVersions({p: "1.3.8-1" for p in SERVERS} | {"vsftpd": "3.0.3-13"})
        (self.state / "depends").write_text("".join(f"{p}\t{d}\n" for p, d in DEPENDS.items()))
        self.env = {"PATH": f"{bin_dir}:/usr/bin:/bin", "HOME": str(self.tmp),
                    "STATE": str(self.state), "FUZZ_SECONDS": "0", "LANG": "C.UTF-8"}

    def setVersions(self, versions):
        (self.state / "versions").write_text("".join(f"{p} {v}\n" for p, v in versions.items()))

    def run_script(self, *args, status=0):
        done = subprocess.run([str(self.repo / "scripts" / args[0]), *args[1:]], env=self.env,
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, status, done.stdout + done.stderr)
        return done.stdout + done.stderr

    def calls(self, tool=None):
        path = self.state / "calls"
        lines = path.read_text().splitlines() if path.exists() else []
        calls = [line.split("\t") for line in lines]
        return [c for c in calls if tool is None or c[0] == tool]

    def installed(self):
        """Every package apt-get install was asked for, per call, each call through sudo."""
        calls = self.calls()
        asked = []
        for i, call in enumerate(calls):
            if call[0] == "apt-get" and call[1] == "install":
                self.assertEqual(calls[i - 1][:3], ["sudo", "apt-get", "install"])
                asked.append({a for a in call[2:] if not a.startswith("-")})
        return asked

    def assertNoServiceTouched(self):
        for tool in SERVICE_TOOLS:
            self.assertEqual(self.calls(tool), [], tool)

    def test_the_run_command_asks_only_for_what_building_and_running_needs(self):
        output = self.run_script("run")
        asked = self.installed()
        self.assertEqual(len(asked), 1)
        self.assertEqual(asked[0] & TEST_TOOLS, set())
        self.assertEqual(RUN_NEEDS - asked[0], set())
        # No server fetched, the tests left out of the build, the program started headless.
        self.assertEqual(self.calls("apt-cache") + [c for c in self.calls("apt-get")
                                                    if c[1] == "download"], [])
        self.assertFalse((self.repo / ".test-servers").exists())
        cache = (self.repo / "build" / "CMakeCache.txt").read_text()
        self.assertIn("QUORVEX_TESTS:BOOL=OFF", cache)
        self.assertEqual(self.calls("xvfb-run"), [["xvfb-run", "-a", str(self.repo / "build" /
                                                                       "quorvex")]])
        self.assertNoServiceTouched()
        self.assertIn("no display found", output)

    def test_the_test_command_unpacks_the_servers_and_installs_only_their_libraries(self):
        self.run_script("test")
        asked = self.installed()
        self.assertEqual(len(asked), 2, "the packages, then the servers' libraries")
        setup, libraries = asked
        self.assertEqual(RUN_NEEDS - setup, set())
        self.assertEqual(TEST_TOOLS - setup - set(SERVERS), set())
        for packages in (setup, libraries):
            self.assertEqual(packages & set(SERVERS), set())
        self.assertEqual(libraries, LIBRARIES)
        downloads = [c for c in self.calls("apt-get") if c[1] == "download"]
        self.assertEqual(downloads, [["apt-get", "download", "vsftpd=3.0.3-13",
                                      "proftpd-core=1.3.8-1", "proftpd-mod-crypto=1.3.8-1"]])
        root = self.repo / ".test-servers" / "root"
        vsftpd = root / "usr/sbin/vsftpd"
        self.assertTrue(os.access(vsftpd, os.X_OK))
        self.assertEqual(subprocess.run([vsftpd], capture_output=True, text=True).stdout,
                         "vsftpd 3.0.3-13\n")
        self.assertTrue((root / "usr/sbin/proftpd").is_file())
        self.assertTrue((root / "usr/lib/proftpd/mod_tls.so").is_file())
        self.assertEqual(sorted(p.name for p in (self.repo / ".test-servers").iterdir()),
                         ["libraries", "root", "versions"])
        self.assertIn("QUORVEX_TESTS:BOOL=ON",
                      (self.repo / "build" / "CMakeCache.txt").read_text())
        self.assertNoServiceTouched()

    def test_a_test_failing_once_is_run_again_alone_and_named_and_failing_twice_fails(self):
        for failures, status in ((1, 0), (2, 1)):
            (self.state / "ctest-failures").write_text(str(failures))
            output = self.run_script("test", status=status)
            reruns = [c for c in self.calls("ctest") if "--rerun-failed" in c]
            self.assertEqual(len(reruns), 1, output)
            self.assertEqual(reruns[0][reruns[0].index("-j") + 1], "1")
            flaky = self.repo / "build" / "flaky-tests.txt"
            if status == 0:
                self.assertIn("passed only when run again: 7 - Net.Flaky (Failed)", output)
                self.assertEqual(flaky.read_text(), "7 - Net.Flaky (Failed)\n")
            else:
                self.assertNotIn("passed only when run again", output)
                self.assertFalse(flaky.exists())
            (self.state / "calls").unlink()

    def test_the_servers_are_fetched_again_only_when_a_version_changed(self):
        def downloads():
            return len([c for c in self.calls("apt-get") if c[1] == "download"])

        vsftpd = self.repo / ".test-servers/root/usr/sbin/vsftpd"
        # Lists never fetched: one update, then the download.
        (self.state / "unlisted").touch()
        self.assertEqual(self.run_script("test-servers"), "")
        self.assertEqual([c[1] for c in self.calls("apt-get")], ["update", "download", "install"])
        (self.state / "installed").write_text("\n".join(LIBRARIES) + "\n")
        self.assertEqual(self.run_script("test-servers"), "")
        self.assertEqual(downloads(), 1)
        self.setVersions({p: "1.3.8-1" for p in SERVERS} | {"vsftpd": "3.0.3-14"})
        # A failed download says so and leaves the servers unpacked before as they were.
        (self.state / "offline").touch()
        output = self.run_script("test-servers", status=1)
        self.assertIn("E: Failed to fetch", output)
        self.assertIn("test-servers: could not download vsftpd proftpd-core proftpd-mod-crypto",
                      output)
        self.assertIn("3.0.3-13", vsftpd.read_text())
        (self.state / "offline").unlink()
        self.run_script("test-servers")
        self.assertEqual(downloads(), 4)  # the failed one and its retry after an update
        self.assertIn("3.0.3-14", vsftpd.read_text())
        # A folder removed by hand is unpacked again, even at the same versions.
        shutil.rmtree(self.repo / ".test-servers/root")
        self.run_script("test-servers")
        self.assertEqual(downloads(), 5)
        self.assertTrue(vsftpd.is_file())
        # The libraries, there since the first run, are not asked for again.
        self.assertEqual(len(self.installed()), 1)
        self.assertNoServiceTouched()

    def test_setup_is_quiet_and_updates_the_lists_only_when_an_install_needs_it(self):
        (self.state / "stale").touch()
        self.assertEqual(self.run_script("setup", "run"), "")
        self.assertEqual([c[1] for c in self.calls("apt-get")], ["install", "update", "install"])
        (self.state / "calls").unlink()
        (self.state / "installed").write_text("\n".join(RUN_NEEDS | TEST_TOOLS) + "\n")
        self.run_script("setup", "test")
        # Only what is still missing is asked for.
        asked = self.installed()
        self.assertEqual(len(asked), 1)
        self.assertEqual(asked[0] & (RUN_NEEDS | TEST_TOOLS), set())
        (self.state / "installed").write_text("\n".join(RUN_NEEDS | TEST_TOOLS | asked[0]) + "\n")
        (self.state / "calls").unlink()
        self.assertEqual(self.run_script("setup"), "")
        self.assertEqual(self.calls("apt-get") + self.calls("sudo"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
