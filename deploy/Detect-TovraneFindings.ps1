# Intune remediation, detection script: exits 1 when TovraneScan finds suspect
# start-up files in the folders below (so that Remediate-TovraneFindings.ps1
# runs), 0 when it finds none. The output Intune keeps also lists every local
# user's AutoCAD profiles: Tovrane's guards and AutoCAD's own defences. Run
# as SYSTEM (Intune's default), which --all-users needs.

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
    Write-Output 'Tovrane is not installed: nothing to detect.'
    exit 0
}
$present = @($Roots | Where-Object { Test-Path -LiteralPath $_ -PathType Container })
$work = Join-Path $env:ProgramData 'Tovrane'
New-Item -ItemType Directory -Force -Path $work | Out-Null
Set-Location -LiteralPath $work

& $scan --profiles --all-users @present
$code = $LASTEXITCODE
switch ($code) {
    0 { Write-Output "No suspect file in: $($present -join ', ')"; exit 0 }
    1 { Write-Output "Suspect files found in: $($present -join ', ')"; exit 1 }
    default {
        # The walk could not finish: the remediation runs and says why.
        Write-Output "TovraneScan could not finish its walk (exit code $code)."
        exit 1
    }
}
