package java.lang;

public class Object {
    public Object() {}
    public native int hashCode();
}
