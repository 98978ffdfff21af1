# Sourced by the build scripts: how many jobs a build or a test run uses. TRAM_JOBS sets it (a whole
# number from 1); without it every core of the machine is used.
tram_jobs() {
    local jobs=${TRAM_JOBS:-}
    if [ -z "$jobs" ]; then
        nproc
    elif [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
        echo "$jobs"
    else
        echo "TRAM_JOBS: expected a whole number of jobs from 1, got \"$jobs\"" >&2
        return 1
    fi
}
