#!/usr/bin/env python3
"""Judges one ctest run from its JUnit report (ctest --output-junit FILE).

    junit-verdict.py REPORT [--tracer-crashes OUT]

Skipped tests fail the run under CI=true (the test packages and the shared data are there, so a
skip means a check vanished); elsewhere they are counted once. With --tracer-crashes, failed tests
whose output shows LeakSanitizer's tracer crashing at exit (a known fault of the tracer with
threads it did not start, seen after tests that had passed) are written to OUT, one name a line,
for one rerun. Exit status: 0 all passed, 3 every failure is such a crash, 1 otherwise.
"""
import os
import sys
import xml.etree.ElementTree as ET

TRACER_CRASH = ('Tracer caught signal', 'LeakSanitizer has encountered a fatal error')


def main():
    args = sys.argv[1:]
    report = args[0]
    out = args[args.index('--tracer-crashes') + 1] if '--tracer-crashes' in args else None
    in_ci = os.environ.get('CI') == 'true'
    skipped, crashed, failed = [], [], []
    for case in ET.parse(report).getroot().iter('testcase'):
        name = case.get('name')
        status = case.get('status')
        output = case.findtext('system-out') or ''
        if case.find('skipped') is not None or status in ('notrun', 'disabled'):
            skipped.append(name)
        elif status == 'fail':
            if out and all(s in output for s in TRACER_CRASH):
                crashed.append(name)
            else:
                failed.append(name)
    if skipped:
        print('%d tests skipped%s' % (len(skipped), ':' if in_ci else ' (their reasons are above)'))
        if in_ci:
            for name in skipped:
                print('  skipped in CI: ' + name)
            failed += skipped
    if out:
        with open(out, 'w') as f:
            f.writelines(name + '\n' for name in crashed)
        for name in crashed:
            print('the leak checker\'s tracer crashed at the exit of %s: it runs once more' % name)
    if failed:
        print('%d tests failed' % len(failed))
        for name in failed:
            if name not in skipped:
                print('  failed: ' + name + (' (no tracer crash in its output: not run again)'
                                             if out else ''))
        return 1
    return 3 if crashed else 0


if __name__ == '__main__':
    sys.exit(main())
