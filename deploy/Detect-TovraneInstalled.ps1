# Configuration Manager detection script for the Tovrane application: writes
# one line and exits 0 when this version or a later one is installed; writes
# nothing and exits 0 when it is not (Configuration Manager counts an
# application as detected only when the script writes to standard output).
$Version = '1.0.0'  # the version this deployment installs
$ErrorActionPreference = 'SilentlyContinue'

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

$install = Get-TovraneInstall
if ($install -and $install.Version -and ([version]$install.Version -ge [version]$Version)) {
    Write-Output "Tovrane $($install.Version) is installed in $($install.Dir)"
}
exit 0
