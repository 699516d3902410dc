package com.davirovod;

public final class ZOQSubclass {
    public static final Object SUPER = new Object();
    public static Object dispatch(String className, Object self, String method, Object[] arguments) { return SUPER; }
}
