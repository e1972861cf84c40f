#!/usr/bin/python3
"""A folder that compares names as FAT, exFAT and SMB shares do: ignoring case,
keeping the case a name was made with. Mounts ROOT at MOUNTPOINT, a pass-through
with FUSE (Debian's python3-fusepy), in the foreground until unmounted.

    case_blind_fs.py ROOT MOUNTPOINT
"""

import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class CaseBlind(Operations):
    def __init__(self, root):
        self.root = os.path.realpath(root)

    # The real path of an entry: each name as the folder holds it, whatever
    # case it is asked in; a name the folder lacks stays as asked (to be made).
    def real(self, path):
        real = self.root
        for name in [n for n in path.split("/") if n]:
            exact = os.path.join(real, name)
            if not os.path.lexists(exact) and os.path.isdir(real):
                for held in os.listdir(real):
                    if held.casefold() == name.casefold():
                        exact = os.path.join(real, held)
                        break
            real = exact
        return real

    def getattr(self, path, fh=None):
        st = os.lstat(self.real(path))
        return {key: getattr(st, key) for key in (
            "st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))

    def access(self, path, mode):
        if not os.access(self.real(path), mode):
            raise FuseOSError(errno.EACCES)

    def readlink(self, path):
        return os.readlink(self.real(path))

    def mkdir(self, path, mode):
        os.mkdir(self.real(path), mode)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def unlink(self, path):
        os.unlink(self.real(path))

    def symlink(self, target, source):
        os.symlink(source, self.real(target))

    def rename(self, old, new):
        os.rename(self.real(old), self.real(new))

    def link(self, target, source):
        os.link(self.real(source), self.real(target))

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self.real(path), uid, gid)

    def truncate(self, path, length, fh=None):
        os.truncate(self.real(path), length)

    def utimens(self, path, times=None):
        os.utime(self.real(path), times)

    def statfs(self, path):
        st = os.statvfs(self.real(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag", "f_frsize",
            "f_namemax")}

    def open(self, path, flags):
        return os.open(self.real(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self.real(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)


if __name__ == "__main__":
    # use_ino: one file's inode number whatever case its name is asked in,
    # as a FAT stick's or a share's.
    FUSE(CaseBlind(sys.argv[1]), sys.argv[2], foreground=True, use_ino=True, nothreads=True)
