# Intune remediation, remediation script: moves TovraneScan's findings aside
# in their folders (name -> name_; TovraneScan --undo MANIFEST moves them
# back) and records each move in a manifest under
# %ProgramData%\Tovrane\manifests; where this TovraneScan can repair what
# re-infects AutoCAD (its --help lists --sweep) it then runs --sweep --repair
# with a manifest of its own there. The sweep repairs the AutoCAD profiles of
# the account the script runs as: run it with the logged-on credentials for
# that (as SYSTEM the sweep finds no profile and changes nothing). Exits 0
# when everything found was handled, 1 when something failed.
# Keep $Roots the same as in Detect-TovraneFindings.ps1.

# The folders to scan besides each user's AutoCAD profiles: edit for the
# office (drawing shares, project folders). Those missing on a PC are skipped.
$Roots = @(
    'D:\'
)
$ErrorActionPreference = 'Stop'

# Intune and Configuration Manager take each script as one file: these lines
# are in every script of this folder, each standing alone.
function Get-TovraneInstall {
    # The uninstall entry of the 32-bit release lies in the 32-bit view on
    # 64-bit Windows; the script may run in 64-bit or 32-bit PowerShell.
    $key = 'SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Tovrane'
    foreach ($view in 'Registry64', 'Registry32') {
        $base = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', $view)
        try {
            $k = $base.OpenSubKey($key)
            if (-not $k) { continue }
            try {
                $dir = $k.GetValue('InstallLocation')
                if ($dir -and (Test-Path -LiteralPath (Join-Path $dir 'Tovrane.exe'))) {
                    return [pscustomobject]@{ Dir = $dir; Version = $k.GetValue('DisplayVersion') }
                }
            } finally { $k.Dispose() }
        } finally { $base.Dispose() }
    }
    return $null
}

function Get-TovraneScan {
    $install = Get-TovraneInstall
    if (-not $install) { return $null }
    $exe = Join-Path $install.Dir 'TovraneScan.exe'
    if (Test-Path -LiteralPath $exe) { return $exe }
    return $null
}

$scan = Get-TovraneScan
if (-not $scan) {
    Write-Output 'Tovrane is not installed: nothing to remediate.'
    exit 1
}
$present = @($Roots | Where-Object { Test-Path -LiteralPath $_ -PathType Container })
$manifests = Join-Path $env:ProgramData 'Tovrane\manifests'
New-Item -ItemType Directory -Force -Path $manifests | Out-Null
# The scanner's Log.txt goes beside the manifests' folder.
Set-Location -LiteralPath (Split-Path -Parent $manifests)
$stamp = '{0}-{1}' -f $env:COMPUTERNAME, (Get-Date -Format 'yyyyMMdd-HHmmss')
$failed = $false

if ($present.Count -eq 0) {
    Write-Output 'None of the folders to scan is on this PC.'
} else {
    $manifest = Join-Path $manifests ('TovraneScan-{0}.txt' -f $stamp)
    $arguments = @($present) + @('--move-aside', '--manifest', $manifest)
    & $scan @arguments
    $code = $LASTEXITCODE
    # With --move-aside, 1 means found and moved; a move that failed gives 2.
    if ($code -eq 0 -or $code -eq 1) {
        Write-Output "Folders done (exit code $code); manifest: $manifest"
    } else {
        Write-Output "TovraneScan reported a failure (exit code $code); manifest: $manifest"
        $failed = $true
    }
}

$help = (& $scan --help) -join "`n"
if ($help -match '(?m)^\s*--sweep\b') {
    $sweepManifest = Join-Path $manifests ('TovraneScan-{0}-sweep.txt' -f $stamp)
    & $scan --sweep --repair --manifest $sweepManifest
    $code = $LASTEXITCODE
    # 1: found, repaired, or left to a person (the output says which); 2: a
    # repair failed or needs an administrator.
    if ($code -eq 0 -or $code -eq 1) {
        Write-Output "Sweep done (exit code $code); manifest: $sweepManifest"
    } else {
        Write-Output "The sweep reported a failure (exit code $code); manifest: $sweepManifest"
        $failed = $true
    }
}
if ($failed) { exit 1 }
exit 0
