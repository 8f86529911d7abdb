#!/usr/bin/env bash
# Checks what administrators deploy beside the programs, against the sources
# it must agree with: the Group Policy template (installer/PolicyDefinitions)
# is well-formed XML, names every string it uses in both languages and one
# policy per option of settings/Options.h under the policy key; the event
# subscription (deploy/*.xml) asks only for event IDs the message table
# (res/Messages.mc) and log/Events.h define; the PowerShell scripts (deploy/)
# pass TovraneScan only options it takes (--repair only where its --help is
# asked first), keep their brackets balanced, and the Configuration Manager
# script detects the version CMakeLists.txt builds. PowerShell itself is not
# available here to parse the scripts.
# Usage: check-fleet-files.sh [ROOT]   (the checkout when not given)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
command -v xmllint >/dev/null || { echo "check-fleet-files: xmllint is missing (libxml2-utils)"; exit 1; }

failed=0
for f in "$root"/installer/PolicyDefinitions/Tovrane.admx "$root"/installer/PolicyDefinitions/*/Tovrane.adml \
         "$root"/deploy/*.xml; do
    xmllint --noout "$f" || { echo "check-fleet-files: $f is not well-formed XML"; failed=1; }
done
[ "$failed" = 0 ] || exit 1

python3 - "$root" <<'PY'
import glob, os, re, sys
root = sys.argv[1]
problems = []
def read(p):
    with open(os.path.join(root, p), encoding="utf-8-sig") as f:
        return f.read()

# The options and the policy key of the program.
options_h = read("settings/Options.h")
options = re.findall(r'\{"(\w+)", &TOptions::\w+,', options_h)
policy_key = re.search(r'kPolicyKey = "([^"]+)"', options_h).group(1).replace("\\\\", "\\")

# The template.
admx = read("installer/PolicyDefinitions/Tovrane.admx")
policies = re.findall(r'<policy name="(\w+)"[^>]*key="([^"]+)"[^>]*valueName="(\w+)"', admx)
if sorted(v for _, _, v in policies) != sorted(options):
    problems.append(f"the template's policies {[v for _, _, v in policies]} are not the options {options}")
for name, key, value in policies:
    if key != policy_key:
        problems.append(f"policy {name} writes {key}, the program reads {policy_key}")
used = set(re.findall(r'\$\(string\.(\w+)\)', admx))
for adml in glob.glob(os.path.join(root, "installer/PolicyDefinitions/*/Tovrane.adml")):
    with open(adml, encoding="utf-8") as f:
        ids = set(re.findall(r'<string id="(\w+)">', f.read()))
    for missing in sorted(used - ids):
        problems.append(f"{os.path.relpath(adml, root)} has no string {missing}")

# Event IDs: the message table, the program's catalogue, the subscription.
mc = set(int(i) for i in re.findall(r'^MessageId=(\d+)', read("res/Messages.mc"), re.M))
events_h = set(int(i) for i in re.findall(r'^\s*k\w+ = (\d+),', read("log/Events.h"), re.M))
if mc != events_h:
    problems.append(f"res/Messages.mc and log/Events.h differ: {sorted(mc ^ events_h)}")
for xml in glob.glob(os.path.join(root, "deploy/*.xml")):
    with open(xml, encoding="utf-8") as f:
        text = f.read()
    if "Provider[@Name='Tovrane']" not in text:
        problems.append(f"{os.path.relpath(xml, root)} does not select the source Tovrane")
    for i in sorted(set(int(i) for i in re.findall(r'EventID=(\d+)', text)) - mc):
        problems.append(f"{os.path.relpath(xml, root)} asks for event {i}, which no message defines")

# The scanner's options, as its parser names them.
scan_opts = set(re.findall(r'name == "(--[\w-]+)"', read("scan/Options.cpp")))
version = re.search(r'project\(Tovrane VERSION ([\d.]+)', read("CMakeLists.txt")).group(1)
for ps1 in sorted(glob.glob(os.path.join(root, "deploy/*.ps1"))):
    rel = os.path.relpath(ps1, root)
    with open(ps1, encoding="utf-8-sig") as f:
        text = f.read()
    code = re.sub(r"(?m)#.*$", "", text)
    # Brackets outside strings and comments.
    stack, pairs = [], {")": "(", "}": "{", "]": "["}
    for m in re.finditer(r"'(?:[^']|'')*'|\"(?:[^\"`]|`.)*\"|[(){}\[\]]", code):
        t = m.group(0)
        if t in "({[":
            stack.append(t)
        elif t in ")}]":
            if not stack or stack.pop() != pairs[t]:
                problems.append(f"{rel}: unbalanced {t} at offset {m.start()}")
                break
    else:
        if stack:
            problems.append(f"{rel}: {len(stack)} unclosed brackets")
    for opt in sorted(set(re.findall(r"(?<![\w-])(--[a-z][\w-]*)", code))):
        if opt == "--repair":
            if "--help" not in code:
                problems.append(f"{rel}: uses --repair without asking --help whether it exists")
            continue
        if opt not in scan_opts:
            problems.append(f"{rel}: TovraneScan has no option {opt}")
    m = re.search(r"\$Version = '([\d.]+)'", text)
    if m and m.group(1) != version:
        problems.append(f"{rel}: detects version {m.group(1)}, the build makes {version}")

for p in problems:
    print("check-fleet-files:", p)
sys.exit(1 if problems else 0)
PY
echo "check-fleet-files: policy template, event subscription and scripts agree with the sources"
